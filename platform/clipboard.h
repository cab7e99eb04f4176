#pragma once
// The clipboard's text, GBK.
#include <optional>
#include <string>

// The text the clipboard holds ("" when it holds none); nothing when another program holds
// the clipboard open.
std::optional<std::string> try_get_clipboard_text();
// Replaces whatever the clipboard holds by the text; false when the clipboard could not be
// opened or the text not placed.
bool try_set_clipboard_text(const std::string& text);

// The program's operations give up at once on a busy clipboard: reading then gives "" and
// writing does nothing. "" leaves the clipboard holding an empty text.
std::string get_clipboard_text();
void set_clipboard_text(const std::string& text);
