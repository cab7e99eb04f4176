#pragma once
// Message boxes: no owner window; every window of the program is disabled while one
// shows, and its own message loop keeps the program's timers firing.
#include <string>

enum MessageBoxStyle : unsigned {
  MESSAGE_BOX_OK = 0x0,
  MESSAGE_BOX_YES_NO = 0x4,
  MESSAGE_BOX_TOPMOST = 0x40000,
};

enum MessageBoxAnswer : int {
  MESSAGE_ANSWER_OK = 1,
  MESSAGE_ANSWER_YES = 6,
  MESSAGE_ANSWER_NO = 7,
};

// A box without a caption of its own carries this one.
inline constexpr const char* DEFAULT_MESSAGE_CAPTION = "信息：";

// Shows text with the buttons and placement of style; returns the answer.
int message_box(const std::string& text, unsigned style, const std::string& caption = DEFAULT_MESSAGE_CAPTION);
