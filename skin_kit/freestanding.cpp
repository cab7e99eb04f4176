// The two memory routines that the compiler may call on its own for block copies and
// clears. The kit carries no C runtime (no loader would start one for a DLL mapped from
// memory), so it brings these itself; the build keeps the compiler from turning these
// loops back into calls of themselves.
#include <cstddef>

extern "C" void* memset(void* destination, int value, std::size_t length) {
  auto* bytes = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(value);
  return destination;
}

extern "C" void* memcpy(void* destination, const void* source, std::size_t length) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  return destination;
}
