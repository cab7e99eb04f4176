#pragma once
// The drives of the machine.
#include <string>
#include <vector>

inline constexpr int DRIVE_KIND_FIXED = 1;

// The roots of the drives of that kind, each the letter and ":" ("C:"), in letter order
// from A to Z; empty when there is none or the kind is not known.
std::vector<std::string> list_drives(int kind);
