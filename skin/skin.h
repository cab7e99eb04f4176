#pragma once
// The built-in skin: the skin-engine DLL mapped from memory, and the attaching of the skin.
void load_skin_engine_dll();
void attach_skin();
