// Binding of the library to the renderer's shader interface: the renderer hands
// over its module handle, and each mi_ function is resolved by name on first use.
#pragma once

#include "vorn/mi_shader_api.h"

extern "C" __attribute__((visibility("default"))) void miSetModuleHandle(void* handle);
