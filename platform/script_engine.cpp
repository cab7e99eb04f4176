/*
 * Drives an automation object whose members are known only by name: a member's id is looked up
 * with GetIDsOfNames, then Invoke passes one text as a BSTR. AddCode and Eval both go through
 * call_with_text, while set_language builds its own property put. What Eval returns arrives in a
 * VARIANT, which the eval functions turn into a text, a number or a truth value, with numeric
 * types going through VT_R8. Scoped owners free the strings and VARIANTs on every way out. COM
 * must be initialized on the thread before create, and engines must be released before
 * com_uninitialize.
 */
#include "platform/script_engine.h"

#include <windows.h>
#include <oleauto.h>

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/text.h"

namespace {

// Owner of a BSTR made from a GBK text.
class ScopedBstr {
 public:
  explicit ScopedBstr(std::string_view gbk) {
    const std::wstring wide = to_wide(gbk);
    // The explicit length keeps NUL characters inside the text. An empty text still gives an
    // allocated, empty BSTR, so get() is null only when the allocation fails.
    bstr_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ~ScopedBstr() { SysFreeString(bstr_); }
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_ = nullptr;
};

// Owner of a VARIANT, cleared (and whatever it holds released) when it goes.
class ScopedVariant {
 public:
  // VariantInit sets VT_EMPTY, which makes the VariantClear in the destructor valid even when no
  // call ever filled the value.
  ScopedVariant() { VariantInit(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&value_); }
  VARIANT* get() { return &value_; }
  VARTYPE type() const { return value_.vt; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

// The engine's error report is not used; its texts are freed so that nothing leaks.
class ScopedExcepInfo {
 public:
  // The zeroed fields matter for a call that reports no error: SysFreeString accepts null, so the
  // destructor can free all three texts unconditionally.
  ScopedExcepInfo() { ZeroMemory(&info_, sizeof info_); }
  ScopedExcepInfo(const ScopedExcepInfo&) = delete;
  ScopedExcepInfo& operator=(const ScopedExcepInfo&) = delete;
  ~ScopedExcepInfo() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
  }
  EXCEPINFO* get() { return &info_; }

 private:
  EXCEPINFO info_;
};

// Makes VariantChangeTypeEx independent of the user's regional settings, which would otherwise
// shape converted texts such as that of a date.
const LCID INVARIANT_LOCALE = MAKELCID(MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL), SORT_DEFAULT);

bool find_member(IDispatch* dispatch, const wchar_t* name, DISPID& id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// Calls the method `name` with one text argument; result receives its return value.
bool call_with_text(IDispatch* dispatch, const wchar_t* name, std::string_view text, VARIANT* result) {
  DISPID id = 0;
  // The null test covers an engine that create could not make, that was released or that was moved
  // from.
  if (!dispatch || !find_member(dispatch, name, id)) return false;
  ScopedBstr argument(text);
  if (!argument.get()) return false;
  // A plain VARIANTARG and not a ScopedVariant, because clearing it would free the string a second
  // time.
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = argument.get();  // still owned by `argument`
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  ScopedExcepInfo error;
  return SUCCEEDED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                                    error.get(), nullptr));
}

// VT_BOOL, VT_BSTR and VT_DATE are deliberately absent from the list: callers handle booleans
// first, and a string or a date must not count as a number.
bool is_number_type(VARTYPE type) {
  switch (type) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// Whole numbers as their digits; others in the shortest form that reads back the same.
std::string number_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
  char buffer[64];
  // Fixed notation with no decimals keeps whole numbers free of an exponent: 1e20 becomes 1
  // followed by 20 zeros, while 1e21 takes the second branch and becomes "1e+21". Below that limit
  // there are at most 21 digits and a sign, which the buffer holds easily.
  const auto end = std::abs(number) < 1e21 && number == std::trunc(number)
                       ? std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 0)
                       : std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, end.ptr);
}

// Converts into a separate VARIANT, so value keeps its type and content and both are cleared by
// their own owners.
bool changed_to(ScopedVariant& value, VARTYPE type, ScopedVariant& out) {
  return SUCCEEDED(VariantChangeTypeEx(out.get(), value.get(), INVARIANT_LOCALE, 0, type));
}

}  // namespace

void com_initialize() { CoInitialize(nullptr); }
void com_uninitialize() { CoUninitialize(); }

ScriptEngine::ScriptEngine(const ScriptEngine& other) : dispatch_(other.dispatch_) {
  if (dispatch_) dispatch_->AddRef();
}

ScriptEngine& ScriptEngine::operator=(const ScriptEngine& other) {
  if (this != &other) {
    // The new reference is taken before the old one is dropped, so the count of an object that
    // both sides share never dips in between.
    if (other.dispatch_) other.dispatch_->AddRef();
    release();
    dispatch_ = other.dispatch_;
  }
  return *this;
}

// The reference changes hands without AddRef or Release; other is left empty, and its destructor
// then does nothing.
ScriptEngine::ScriptEngine(ScriptEngine&& other) noexcept : dispatch_(std::exchange(other.dispatch_, nullptr)) {}

ScriptEngine& ScriptEngine::operator=(ScriptEngine&& other) noexcept {
  if (this != &other) {
    release();
    dispatch_ = std::exchange(other.dispatch_, nullptr);
  }
  return *this;
}

ScriptEngine::~ScriptEngine() { release(); }

void ScriptEngine::release() {
  // The member is set to null before Release runs, so a repeated release() or the destructor
  // afterwards cannot drop the same reference twice.
  if (dispatch_) std::exchange(dispatch_, nullptr)->Release();
}

ScriptEngine ScriptEngine::create(std::string_view prog_id) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(to_wide(prog_id).c_str(), &clsid))) return {};
  IDispatch* dispatch = nullptr;
  // Only a server DLL loaded into this process is accepted, so one registered solely for the other
  // bitness cannot be created here.
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&dispatch))))
    return {};
  // The reference that CoCreateInstance returned passes to the engine, hence no AddRef.
  return ScriptEngine(dispatch);
}

bool ScriptEngine::set_language(std::string_view language) {
  DISPID id = 0;
  if (!dispatch_ || !find_member(dispatch_, L"Language", id)) return false;
  ScopedBstr value(language);
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = value.get();
  // Automation requires the new value of a property put to be a named argument with this id; that
  // is why the counts below are one argument, one of them named.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&arg, &named, 1, 1};
  ScopedExcepInfo error;
  return SUCCEEDED(dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                     error.get(), nullptr));
}

bool ScriptEngine::add_code(std::string_view code) {
  // Gives Invoke a place for a return value, so that whatever arrives there is released.
  ScopedVariant ignored;
  return call_with_text(dispatch_, L"AddCode", code, ignored.get());
}

void ScriptEngine::eval(std::string_view code) {
  ScopedVariant ignored;
  call_with_text(dispatch_, L"Eval", code, ignored.get());
}

std::string ScriptEngine::eval_text(std::string_view code) {
  ScopedVariant value;
  if (!call_with_text(dispatch_, L"Eval", code, value.get())) return {};
  const VARTYPE type = value.type();
  if (type == VT_EMPTY || type == VT_NULL) return {};
  // SysStringLen keeps characters after an embedded NUL and gives 0 for a null BSTR, which thus
  // becomes "".
  if (type == VT_BSTR) return to_gbk({value.value().bstrVal, SysStringLen(value.value().bstrVal)});
  // Must come before the general conversion: a boolean is stored as -1 or 0, which would not turn
  // into these words.
  if (type == VT_BOOL) return value.value().boolVal ? "true" : "false";
  ScopedVariant converted;
  // Integer, currency and decimal values all become a double first, so a VT_I4 of 42 and a VT_R8
  // of 42.0 both give "42".
  if (is_number_type(type)) return changed_to(value, VT_R8, converted) ? number_text(converted.value().dblVal) : "";
  // What is left, such as a date or an object, is converted by the system, which reads an object
  // through its default property.
  if (!changed_to(value, VT_BSTR, converted)) return {};
  return to_gbk({converted.value().bstrVal, SysStringLen(converted.value().bstrVal)});
}

double ScriptEngine::eval_number(std::string_view code) {
  ScopedVariant value;
  if (!call_with_text(dispatch_, L"Eval", code, value.get())) return 0;
  if (value.type() == VT_BOOL) return value.value().boolVal ? 1 : 0;  // JavaScript's form, not VB's -1
  ScopedVariant converted;
  // A string that looks like a number is not parsed: "12" gives 0, not 12.
  if (!is_number_type(value.type()) || !changed_to(value, VT_R8, converted)) return 0;
  return converted.value().dblVal;
}

bool ScriptEngine::eval_truth(std::string_view code) {
  ScopedVariant value;
  if (!call_with_text(dispatch_, L"Eval", code, value.get())) return false;
  if (value.type() == VT_BOOL) return value.value().boolVal != VARIANT_FALSE;
  ScopedVariant converted;
  if (!is_number_type(value.type()) || !changed_to(value, VT_R8, converted)) return false;
  const double number = converted.value().dblVal;
  // NaN needs its own test because NaN != 0 is true; negative zero equals 0 and so gives false.
  return number != 0 && !std::isnan(number);
}
