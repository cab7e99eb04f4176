#pragma once
// The Windows script engine ("MSScriptControl.ScriptControl") through its automation
// interface, every member called by name. Texts cross in GBK and are converted with code
// page 936 here; nothing above this file sees a BSTR, a VARIANT or an HRESULT. Every
// failure is silent: a failed call gives "", 0 or false.
#include <string>
#include <string_view>

struct IDispatch;

// One CoInitialize / CoUninitialize on the calling thread (single-threaded apartment).
// The counts must pair up; the result of CoInitialize is not examined.
void com_initialize();
void com_uninitialize();

// A counted reference to one script engine object. Copies share the object (one
// reference added per copy); the object ends with its last reference.
class ScriptEngine {
 public:
  ScriptEngine() = default;
  ScriptEngine(const ScriptEngine& other);
  ScriptEngine& operator=(const ScriptEngine& other);
  ScriptEngine(ScriptEngine&& other) noexcept;
  ScriptEngine& operator=(ScriptEngine&& other) noexcept;
  ~ScriptEngine();

  // Creates the object registered under prog_id; empty when it cannot be created.
  static ScriptEngine create(std::string_view prog_id);

  explicit operator bool() const { return dispatch_ != nullptr; }
  void release();

  // Property put "Language".
  bool set_language(std::string_view language);
  // Method "AddCode": statements run at once at the engine's global level.
  bool add_code(std::string_view code);
  // Method "Eval", the completion value taken in the form the caller needs. As a text: a
  // string gives its characters, undefined and null "", a number its decimal text, a
  // boolean "true" or "false", an object the engine's text form of it. As a number: a
  // number gives itself, a boolean 1 or 0, anything else 0. As a truth value: a boolean
  // gives itself, a number whether it is neither 0 nor NaN, anything else false.
  void eval(std::string_view code);
  std::string eval_text(std::string_view code);
  double eval_number(std::string_view code);
  bool eval_truth(std::string_view code);

 private:
  explicit ScriptEngine(IDispatch* dispatch) : dispatch_(dispatch) {}
  IDispatch* dispatch_ = nullptr;
};
