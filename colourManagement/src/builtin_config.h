// The in-memory configuration that the built-in transforms are resolved in.
#pragma once

#include <OpenColorIO/OpenColorIO.h>

namespace tintaris {

// Made once, on first use, with the backend's logging silenced. Reads no file
// and loads no environment variable into its context. May throw.
OCIO_NAMESPACE::ConstConfigRcPtr builtinConfig();

} // namespace tintaris
