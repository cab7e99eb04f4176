#include "skin_kit/window_table.h"

namespace {

// Far more windows than the program ever has at once: its three windows with their
// controls, a message box, tooltips and drop-down lists.
constexpr unsigned CAPACITY = 1024;  // a power of two
WindowRecord records[CAPACITY];
unsigned used;

unsigned home_slot(HWND hwnd) {
  // Handles are small, mostly even numbers; spread them with a multiplicative hash.
  const auto value = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
  return ((value >> 1) * 2654435761u) >> 22;  // the top 10 bits: 0 .. CAPACITY - 1
}

unsigned next(unsigned slot) { return (slot + 1) & (CAPACITY - 1); }

}  // namespace

WindowRecord* find_window_record(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (unsigned slot = home_slot(hwnd);; slot = next(slot)) {
    if (records[slot].hwnd == hwnd) return &records[slot];
    if (!records[slot].hwnd) return nullptr;
  }
}

WindowRecord* add_window_record(HWND hwnd) {
  if (!hwnd || used >= CAPACITY - 1) return nullptr;  // one slot stays free, so lookups end
  unsigned slot = home_slot(hwnd);
  while (records[slot].hwnd && records[slot].hwnd != hwnd) slot = next(slot);
  if (records[slot].hwnd == hwnd) return &records[slot];
  ++used;
  records[slot] = WindowRecord{hwnd, nullptr, TakenButton::none};
  return &records[slot];
}

void remove_window_record(HWND hwnd) {
  WindowRecord* record = find_window_record(hwnd);
  if (!record) return;
  unsigned hole = static_cast<unsigned>(record - records);
  records[hole] = WindowRecord{};
  --used;
  // Move later records of the same run back into the hole when their home slot does
  // not lie between the hole and where they stand.
  for (unsigned slot = next(hole); records[slot].hwnd; slot = next(slot)) {
    const unsigned home = home_slot(records[slot].hwnd);
    const bool stays = hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
    if (stays) continue;
    records[hole] = records[slot];
    records[slot] = WindowRecord{};
    hole = slot;
  }
}
