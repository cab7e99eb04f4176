#pragma once
// Built-in texts, GBK.

// Shown at every start, eight lines each ended by CR LF.
extern const char USAGE_TEXT[];
// The whole content of a new settings file.
extern const char DEFAULT_SETTINGS_TEXT[];
