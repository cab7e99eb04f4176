// Editing and queries: each one script text for the document's engine.
#include <cmath>
#include <limits>
#include <string_view>

#include "json/script_text.h"
#include "json/scripted_json.h"

namespace {

std::string index_text(int index) { return std::to_string(index); }

// The entries that the support script adds to every object; never members of their own.
bool is_added_member(std::string_view name) { return name == "toJSONString" || name == "parseJSON"; }

std::vector<std::string> split_names(std::string_view joined) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t comma = joined.find(','); comma != std::string_view::npos; comma = joined.find(',', start)) {
    const std::string_view name = joined.substr(start, comma - start);
    if (!is_added_member(name)) names.emplace_back(name);
    start = comma + 1;
  }
  // The rest behind the last "," is empty in every answer the loop gives.
  if (start < joined.size() && !is_added_member(joined.substr(start))) names.emplace_back(joined.substr(start));
  return names;
}

int count_from(double number) {
  if (!(std::abs(number) < static_cast<double>(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(std::trunc(number));
}

}  // namespace

// Every operation with a path builds its target first; a path that is not one runs
// nothing and gives the operation's empty result ("", 0, false, or no change).

void ScriptedJson::json_set_property(const std::string& path, const std::string& value, bool as_expression) {
  const std::optional<std::string> target = member_target(var_name, path);
  if (!target) return;
  if (as_expression)
    engine.eval(*target + "= eval(" + (value.empty() ? std::string("{}") : value) + ")");
  else
    engine.eval(*target + "=" + script_string_literal(value));
}

// The expression is the caller's to give, and runs as such; only the path is checked.
void ScriptedJson::json_set_property_expr(const std::string& path, const std::string& expression) {
  if (const auto target = member_target(var_name, path)) engine.eval(*target + "= eval(" + expression + ")");
}

void ScriptedJson::json_set_number(const std::string& path, double number) {
  if (const auto target = member_target(var_name, path)) engine.eval(*target + "=" + script_number(number));
}

double ScriptedJson::json_get_number(const std::string& path) {
  const auto target = member_target(var_name, path);
  return target ? engine.eval_number(*target) : 0;
}

std::string ScriptedJson::json_get_property_json(const std::string& path) {
  const auto target = member_target(var_name, path);
  return target ? engine.eval_text("JSON.stringify(" + *target + ")") : std::string();
}

bool ScriptedJson::json_has(const std::string& path) {
  const auto target = member_target(var_name, path);
  return target && engine.eval_truth(*target + " !=null");
}

int ScriptedJson::json_count(const std::string& path) {
  const auto target = optional_path_target_leading_index(var_name, path);
  return target ? count_from(engine.eval_number("get__count(" + *target + ")")) : 0;
}

void ScriptedJson::json_append(const std::string& value, const std::string& path, bool as_expression) {
  const auto target = optional_path_target(var_name, path);
  if (!target) return;
  engine.eval("if (Object.prototype.toString.call(" + *target + ") != \"[object Array]\") " + *target +
              "=new Array(); " + *target + ".push(" + value_text(value, as_expression) + ")");
}

std::string ScriptedJson::json_get_member_text(int index, const std::string& path, bool as_json) {
  const auto target = optional_path_target(var_name, path);
  if (!target) return {};
  const std::string element = *target + "[" + index_text(index) + "]";
  return engine.eval_text(as_json ? "JSON.stringify(" + element + ")" : element);
}

void ScriptedJson::json_set_member(int index, const std::string& value, bool as_expression) {
  engine.eval(var_name + "[" + index_text(index) + "]=" + value_text(value, as_expression));
}

void ScriptedJson::json_remove_member(int index) { engine.eval(var_name + ".splice(" + index_text(index) + ",1)"); }

void ScriptedJson::json_set_value(const std::string& value, bool as_expression) {
  engine.eval(var_name + "=" + value_text(value, as_expression));
}

void ScriptedJson::json_clear() { engine.eval(var_name + "={}"); }

void ScriptedJson::json_reset(int type) {
  if (type == JSON_TYPE_NULL || type == JSON_TYPE_OBJECT)
    engine.eval("var " + var_name + "={}");
  else if (type == JSON_TYPE_ARRAY)
    engine.eval("var " + var_name + "=new Array()");
}

// With no target the source is not asked: the new document parses "" and holds null,
// as for an absent member.
std::unique_ptr<ScriptedJson> ScriptedJson::document_from(ScriptedJson& source,
                                                          const std::optional<std::string>& stringify_text) {
  auto fresh = std::make_unique<ScriptedJson>();
  fresh->json_parse(stringify_text ? source.engine.eval_text(*stringify_text) : std::string());
  // The copy takes over: once the new document goes, it holds the only engine reference.
  return fresh->json_copy();
}

std::unique_ptr<ScriptedJson> ScriptedJson::json_get_object(const std::string& path) {
  const auto target = member_target_leading_index(var_name, path);
  return document_from(*this, target ? std::optional("JSON.stringify(" + *target + ")") : std::nullopt);
}

std::unique_ptr<ScriptedJson> ScriptedJson::json_get_member_object(int index, const std::string& path) {
  const auto target = optional_path_target(var_name, path);
  return document_from(
      *this, target ? std::optional("JSON.stringify(" + *target + "[" + index_text(index) + "])") : std::nullopt);
}

int ScriptedJson::json_get_property_names(std::vector<std::string>& names, const std::string& path) {
  const auto target = optional_path_target(var_name, path);
  if (!target) {
    names.clear();
    return 0;
  }
  const std::string joined = engine.eval_text("var ary=''; for (var key in " + *target + ") {ary=ary+ key+','; }");
  engine.eval("ary=null");
  names = split_names(joined);
  return static_cast<int>(names.size());
}

// A path that is not one reads as a failed evaluation does: JSON_TYPE_OTHER.
int ScriptedJson::json_get_type(const std::string& path) {
  const auto target = optional_path_target(var_name, path);
  if (!target) return JSON_TYPE_OTHER;
  if (engine.eval_truth(*target + "==null")) return JSON_TYPE_NULL;
  const std::string type = engine.eval_text("typeof (" + *target + ")");
  if (type == "string") return JSON_TYPE_STRING;
  if (type == "number") return JSON_TYPE_NUMBER;
  if (type != "object") return JSON_TYPE_OTHER;
  const std::string json = path.empty() ? json_to_text() : json_get_text(path, true);
  return json.starts_with('[') ? JSON_TYPE_ARRAY : JSON_TYPE_OBJECT;
}
