#pragma once
// Built-in data compiled into the program by qs_embed_file (cmake/embed.cmake).
#include <cstddef>
#include <span>

#define DECLARE_EMBEDDED_DATA(symbol)          \
  extern const unsigned char symbol[];         \
  extern const std::size_t symbol##_SIZE;      \
  inline std::span<const unsigned char> symbol##_BYTES() { return {symbol, symbol##_SIZE}; }
