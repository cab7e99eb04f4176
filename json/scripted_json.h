#pragma once
// The JSON document class. A document holds no data of its own: it owns a reference to
// a JavaScript engine ("MSScriptControl.ScriptControl") and is the value of one global
// variable of that engine. Every operation joins one short script text, hands it to the
// engine and takes the answer as a text, a number or a truth value. Nothing reports a
// failure: a failed call gives "", 0 or false, and a write that fails changes nothing
// beyond what its script did before the error.
//
// Documents live on the thread that made them. Each one (a copy too) adds one COM
// initialisation on that thread while it lives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/script_engine.h"

inline constexpr int JSON_TYPE_NULL = 0;  // null, or absent
inline constexpr int JSON_TYPE_NUMBER = 2;
inline constexpr int JSON_TYPE_OBJECT = 4;  // an object that is not an array
inline constexpr int JSON_TYPE_ARRAY = 5;
inline constexpr int JSON_TYPE_STRING = 6;
inline constexpr int JSON_TYPE_OTHER = -1;  // a boolean, a function, or a path that cannot be evaluated

class ScriptedJson final {
 public:
  // Runs json_construct: "da" holding an empty object, the engine started.
  ScriptedJson();
  ScriptedJson(const ScriptedJson&) = delete;  // a copy shares the engine: json_copy
  ScriptedJson& operator=(const ScriptedJson&) = delete;
  // Runs json_destroy, unless it has run already.
  ~ScriptedJson();

  // The table of virtual operations, in its fixed order: destroy, copy, then the
  // methods in declaration order. A virtual destructor would take two slots of it (the
  // complete and the deleting destructor) and move every operation one slot on, so the
  // destructor is not virtual and the class is final: no pointer to a ScriptedJson can
  // hold anything else, and deleting through one stays sound.
  //
  // json_destroy releases the engine reference and this document's COM initialisation,
  // once: the destructor runs it, and after an explicit call it does nothing more.
  virtual void json_destroy();
  virtual std::unique_ptr<ScriptedJson> json_copy() const;
  virtual void json_start_engine();
  virtual bool json_parse(const std::string& text);
  virtual std::string json_to_text();
  virtual void json_set_property(const std::string& path, const std::string& value, bool as_expression = false);
  virtual void json_set_property_expr(const std::string& path, const std::string& expression);
  virtual void json_set_number(const std::string& path, double number);
  virtual double json_get_number(const std::string& path);
  virtual std::string json_get_property_json(const std::string& path);
  virtual std::string json_get_text(const std::string& path, bool as_json = false);
  virtual std::unique_ptr<ScriptedJson> json_get_object(const std::string& path);
  virtual int json_count(const std::string& path = "");
  virtual void json_append(const std::string& value, const std::string& path = "", bool as_expression = false);
  virtual std::unique_ptr<ScriptedJson> json_get_member_object(int index, const std::string& path = "");
  virtual std::string json_get_member_text(int index, const std::string& path = "", bool as_json = false);
  virtual void json_set_member(int index, const std::string& value, bool as_expression = false);
  virtual void json_remove_member(int index);
  virtual void json_reset(int type);
  virtual void json_set_value(const std::string& value, bool as_expression = false);
  virtual bool json_has(const std::string& path);
  virtual int json_get_property_names(std::vector<std::string>& names, const std::string& path = "");
  virtual int json_get_type(const std::string& path = "");
  virtual void json_clear();

  // Releases the engine reference and takes this document's COM initialisation away.
  void json_stop_engine();

  std::string var_name;  // the engine variable that holds the document; "da"
  ScriptEngine engine;   // empty when the engine could not be created

 private:
  struct Uninitialised {};
  explicit ScriptedJson(Uninitialised) {}
  void json_construct();
  // A new document with its own engine, holding the value whose JSON text source gives
  // for stringify_text; shared by the two sub-document reads.
  // No stringify_text: the path was not one, and the new document holds null.
  static std::unique_ptr<ScriptedJson> document_from(ScriptedJson& source,
                                                     const std::optional<std::string>& stringify_text);
  // A value for a script text: a string literal, or the caller's expression unchanged.
  static std::string value_text(const std::string& value, bool as_expression);
};
