#include "builtin_config.h"

#include <sstream>

namespace OCIO = OCIO_NAMESPACE;

namespace tintaris {
namespace {

// A minimal configuration: one data colour space, no search path, and an empty
// environment section so that the context loads no variable.
constexpr const char* configText = R"(ocio_profile_version: 2
environment: {}
search_path: ""
strictparsing: true
roles:
  default: raw
file_rules:
  - !<Rule> {name: Default, colorspace: raw}
displays:
  none:
    - !<View> {name: raw, colorspace: raw}
colorspaces:
  - !<ColorSpace>
    name: raw
    isdata: true
)";

void ignoreMessage(const char*) {}

// The colour library may stay loaded after this one (another library of the
// process may use it too): it gets its own logging function back when this
// library is unloaded, instead of keeping a pointer into unmapped code.
struct LoggingFunctionReset {
    ~LoggingFunctionReset() { OCIO::ResetToDefaultLoggingFunction(); }
};

OCIO::ConstConfigRcPtr makeConfig() {
    static const LoggingFunctionReset reset;
    OCIO::SetLoggingLevel(OCIO::LOGGING_LEVEL_NONE);
    OCIO::SetLoggingFunction(ignoreMessage);
    std::istringstream stream(configText);
    return OCIO::Config::CreateFromStream(stream);
}

} // namespace

OCIO::ConstConfigRcPtr builtinConfig() {
    static const OCIO::ConstConfigRcPtr config = makeConfig();
    return config;
}

} // namespace tintaris
