#pragma once
// The built-in skin: the skin-engine DLL mapped from memory, and the attaching of the skin.
#include <cstdint>
#include <span>
#include <string_view>

#include "module_loader/in_memory_module.h"
#include "platform/files.h"

// The skin's part of the program-wide state: the module the kit is mapped into (created by
// init_globals) and the copy of the last skin data handed to the kit with its three values,
// all released by the exit routine.
extern InMemoryModule* skin_module;
extern ByteBuffer skin_data;
extern int skin_arg_1, skin_arg_2, skin_arg_3;

// Maps the built-in kit into skin_module; its result is not used.
void load_skin_engine_dll();
// Hands the built-in skin file to the kit.
void attach_skin();
// Keeps a copy of data and the three values in the globals, then calls the kit's
// SkinH_AttachRes with data's address and length, text's address (0 for none) and the
// values; its result, or 0 when the kit has no such export (address 0 is never called).
std::int32_t call_skin_attach_res(std::span<const unsigned char> data, std::string_view text = {},
                                  std::int32_t value_1 = 0, std::int32_t value_2 = 0, std::int32_t value_3 = 0);
