/*
 * Hands embedded skin bytes to an export of a DLL mapped from memory. The image must be mapped by
 * load_skin_engine_dll before attach_skin looks the export up in the same module.
 */
#include "skin/skin.h"

#include "module_loader/call_by_address.h"
#include "platform/embedded_data.h"

InMemoryModule* skin_module = nullptr;
ByteBuffer skin_data;
int skin_arg_1 = 0, skin_arg_2 = 0, skin_arg_3 = 0;

DECLARE_EMBEDDED_DATA(SKIN_ENGINE_DLL_IMAGE)
DECLARE_EMBEDDED_DATA(SKIN_FILE_DATA)

void load_skin_engine_dll() { skin_module->module_load(SKIN_ENGINE_DLL_IMAGE_BYTES()); }

void attach_skin() { call_skin_attach_res(SKIN_FILE_DATA_BYTES()); }

std::int32_t call_skin_attach_res(std::span<const unsigned char> data, std::string_view text, std::int32_t value_1,
                                  std::int32_t value_2, std::int32_t value_3) {
  // The temporary takes the old contents in the swap and frees them at the end of the statement;
  // the copy is replaced even when the lookup below finds nothing.
  ByteBuffer(data.begin(), data.end()).swap(skin_data);
  skin_arg_1 = value_1;
  skin_arg_2 = value_2;
  skin_arg_3 = value_3;
  const std::uint32_t address = skin_module->module_get_proc_address("SkinH_AttachRes");
  // No kit, or a kit without the export: the skin is silently not attached, as every
  // other skin failure is.
  if (address == 0) return 0;
  return call_function_pointer(static_cast<std::int32_t>(address), get_buffer_address(data),
                               static_cast<std::int32_t>(data.size()), get_text_address(text), value_1, value_2,
                               value_3, 0, 0, 0, 0);
}
