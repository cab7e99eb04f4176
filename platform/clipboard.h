#pragma once
// The clipboard's text, GBK. Both operations give up at once when another program holds
// the clipboard open: reading then gives "" and writing does nothing.
#include <string>

std::string get_clipboard_text();
// Replaces whatever the clipboard holds by the text; "" leaves it holding an empty text.
void set_clipboard_text(const std::string& text);
