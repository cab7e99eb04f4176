#include "platform/clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/text.h"

namespace {

// Setting data needs an owner window: with none, EmptyClipboard leaves the clipboard
// without an owner and SetClipboardData fails. A message-only window of the UI thread
// owns what the program puts there.
HWND clipboard_owner() {
  static const HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

}  // namespace

std::optional<std::string> try_get_clipboard_text() {
  if (!OpenClipboard(clipboard_owner())) return std::nullopt;
  std::string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = to_gbk(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool try_set_clipboard_text(const std::string& text) {
  const std::wstring wide = to_wide(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
  GlobalUnlock(memory);
  if (!OpenClipboard(clipboard_owner())) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (!placed) GlobalFree(memory);  // the clipboard owns it once set
  CloseClipboard();
  return placed;
}

std::string get_clipboard_text() { return try_get_clipboard_text().value_or(""); }

void set_clipboard_text(const std::string& text) { try_set_clipboard_text(text); }
