// call_function_pointer with stdcall targets (which remove their arguments) and cdecl
// targets (which leave them), and the raw addresses of buffers and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_loader/call_by_address.h"

namespace {

// The targets are called by bare address and cannot carry a capture, so they leave their arguments
// in this shared list for the test to compare.
std::vector<std::int32_t> received;

using I = std::int32_t;
// Each target returns its own number, 100 or 200 plus its argument count, so a call that reached
// the wrong one shows in the result.
I __stdcall stdcall_0() { received = {}; return 100; }
I __stdcall stdcall_6(I a, I b, I c, I d, I e, I f) { received = {a, b, c, d, e, f}; return 106; }
I __stdcall stdcall_10(I a, I b, I c, I d, I e, I f, I g, I h, I i, I j) {
  received = {a, b, c, d, e, f, g, h, i, j};
  return 110;
}
I __cdecl cdecl_0() { received = {}; return 200; }
I __cdecl cdecl_6(I a, I b, I c, I d, I e, I f) { received = {a, b, c, d, e, f}; return 206; }
I __cdecl cdecl_10(I a, I b, I c, I d, I e, I f, I g, I h, I i, I j) {
  received = {a, b, c, d, e, f, g, h, i, j};
  return 210;
}

template <typename F>
I address_of(F* function) {
  // The cast keeps the whole address only where pointers have 32 bits, which the esp register read
  // below also requires.
  return reinterpret_cast<I>(function);
}

// The reading includes this function's own frame, so it only has meaning when compared with
// another reading from the same caller.
std::uint32_t stack_pointer() {
  std::uint32_t esp;
  asm volatile("movl %%esp, %0" : "=r"(esp));
  return esp;
}

}  // namespace

TEST(CallFunctionPointer, TargetsGetTheirValuesInOrderAndTheStackStaysIntact) {
  struct Case {
    const char* name;
    I address;
    std::size_t arguments;
    I result;
  };
  const Case cases[] = {
      {"stdcall, 0", address_of(stdcall_0), 0, 100},    {"stdcall, 6", address_of(stdcall_6), 6, 106},
      {"stdcall, 10", address_of(stdcall_10), 10, 110}, {"cdecl, 0", address_of(cdecl_0), 0, 200},
      {"cdecl, 6", address_of(cdecl_6), 6, 206},        {"cdecl, 10", address_of(cdecl_10), 10, 210},
  };
  const std::vector<I> values = {-1, 22, 33, 44, 55, 66, 77, 88, 99, 0x7FFFFFFF};
  for (const Case& c : cases) {
    volatile I guard_before = 0x5A5A5A5A;
    // No target receives this value, so a target that did not run cannot pass with the list left
    // by the previous case.
    received.assign(1, -12345);
    const std::uint32_t esp_before = stack_pointer();
    // All ten values, 40 bytes, are given to every target. stdcall_6 removes 24 bytes and cdecl_6
    // none, so the stack pointer must be restored without relying on the target.
    const I result = call_function_pointer(c.address, values[0], values[1], values[2], values[3], values[4],
                                           values[5], values[6], values[7], values[8], values[9]);
    const std::uint32_t esp_after = stack_pointer();
    volatile I guard_after = 0x3C3C3C3C;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(received, std::vector<I>(values.begin(), values.begin() + c.arguments)) << c.name;
    EXPECT_EQ(esp_after, esp_before) << c.name;
    EXPECT_EQ(guard_before, 0x5A5A5A5A) << c.name;
    EXPECT_EQ(guard_after, 0x3C3C3C3C) << c.name;
  }
}

TEST(CallFunctionPointer, ValuesNotGivenArriveAsZero) {
  EXPECT_EQ(call_function_pointer(address_of(cdecl_10), 5, 6), 210);
  EXPECT_EQ(received, (std::vector<I>{5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RawAddresses, AreTheFirstByteOrZeroWhenThereIsNothing) {
  const std::vector<unsigned char> buffer = {1, 2, 3};
  const std::string text = "SkinH";
  EXPECT_EQ(get_buffer_address(buffer), reinterpret_cast<I>(buffer.data()));
  EXPECT_EQ(get_buffer_address({}), 0);
  EXPECT_EQ(get_text_address(text), reinterpret_cast<I>(text.data()));
  // An empty std::string still has a non-null data pointer, so the zero must come from a check of
  // the length.
  EXPECT_EQ(get_text_address(""), 0);
  EXPECT_EQ(get_text_address({}), 0);
}
