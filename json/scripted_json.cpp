// Construction, engine, copy and destruction, parse and the plain reads.
#include "json/scripted_json.h"

#include "json/script_text.h"
#include "platform/embedded_data.h"

DECLARE_EMBEDDED_DATA(JSON_SUPPORT_SCRIPT)

namespace {
constexpr const char* SCRIPT_ENGINE_PROG_ID = "MSScriptControl.ScriptControl";
constexpr const char* DOCUMENT_VARIABLE = "da";
}  // namespace

ScriptedJson::ScriptedJson() { json_construct(); }

ScriptedJson::~ScriptedJson() { json_destroy(); }

void ScriptedJson::json_construct() {
  var_name = DOCUMENT_VARIABLE;
  json_start_engine();
}

void ScriptedJson::json_destroy() {
  // Every live document is named; the name goes last, so an empty one marks a document
  // already destroyed.
  if (var_name.empty()) return;
  json_stop_engine();
  var_name.clear();
}

void ScriptedJson::json_start_engine() {
  com_initialize();
  if (ScriptEngine created = ScriptEngine::create(SCRIPT_ENGINE_PROG_ID)) engine = std::move(created);
  engine.set_language("JavaScript");
  const auto script = JSON_SUPPORT_SCRIPT_BYTES();
  engine.add_code(std::string(reinterpret_cast<const char*>(script.data()), script.size()));
  engine.eval("var " + var_name + "={}");
}

void ScriptedJson::json_stop_engine() {
  engine.release();
  com_uninitialize();
}

std::unique_ptr<ScriptedJson> ScriptedJson::json_copy() const {
  std::unique_ptr<ScriptedJson> copy(new ScriptedJson(Uninitialised{}));
  copy->var_name = var_name;
  copy->engine = engine;  // one reference added
  com_initialize();
  return copy;
}

bool ScriptedJson::json_parse(const std::string& text) {
  // Null first, so that a text that does not parse never leaves the previous document.
  engine.eval("var " + var_name + "=null");
  // The reply reaches the engine only as data: an escaped literal that JSON.parse checks.
  engine.add_code(var_name + "=JSON.parse(" + script_string_literal(text) + ");");
  return engine.eval_truth("null !=" + var_name);
}

std::string ScriptedJson::json_to_text() { return engine.eval_text("JSON.stringify(" + var_name + ")"); }

std::string ScriptedJson::json_get_text(const std::string& path, bool as_json) {
  const std::optional<std::string> read = member_target_leading_index(var_name, path);
  if (!read) return {};
  return engine.eval_text(as_json ? "JSON.stringify(" + *read + ")" : *read);
}

std::string ScriptedJson::value_text(const std::string& value, bool as_expression) {
  return as_expression ? value : script_string_literal(value);
}
