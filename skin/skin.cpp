#include "skin/skin.h"

// Not built yet: arrive with the in-memory module and the skin kit.
void load_skin_engine_dll() {}
void attach_skin() {}
