#pragma once
// Where a virtual member function sits in its class's table of operations, for the tests
// that check a table's fixed order.
#include <cstdint>
#include <cstring>

// The slot of member, counted from 0. Under GCC's ABI a pointer to a virtual member
// function holds 1 + the slot's byte offset; one to any other member function holds its
// address, which is even, and gives -1.
template <typename Member>
int slot_of(Member member) {
  std::uintptr_t raw[2];
  static_assert(sizeof member == sizeof raw);
  std::memcpy(raw, &member, sizeof raw);
  if ((raw[0] & 1) == 0) return -1;
  return static_cast<int>((raw[0] - 1) / sizeof(void*));
}
