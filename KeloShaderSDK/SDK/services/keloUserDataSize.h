// The size of a block of scene user data.
#pragma once

#include "vorn/mi_shader_api.h"

namespace kelo {

// Size in bytes of the data of a block returned by get_userdata.
miInteger userDataSize(const void* data);

} // namespace kelo
