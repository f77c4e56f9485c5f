// The stand-ins link the renderer directly and need no module handle.
#include "standin_shaders.h"

STANDIN_EXPORT void miSetModuleHandle(void*) {}
