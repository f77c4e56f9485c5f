// The renderer's message functions: each channel is kept by the host's log.
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

void recordMessage(vorn::host::Channel channel, const char* format, va_list arguments) {
    vorn::host::Host::instance().messages().recordFormatted(channel, format, arguments);
}

} // namespace

#define VORN_MESSAGE_FUNCTION(name, channel)                                                                 \
    extern "C" MI_API void name(const char* format, ...) {                                                   \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        recordMessage(vorn::host::Channel::channel, format, arguments);                                      \
        va_end(arguments);                                                                                   \
    }

VORN_MESSAGE_FUNCTION(mi_info, info)
VORN_MESSAGE_FUNCTION(mi_warning, warning)
VORN_MESSAGE_FUNCTION(mi_error, error)
VORN_MESSAGE_FUNCTION(mi_debug, debug)
// A fatal message is recorded like the others: the stand-in never ends the process.
VORN_MESSAGE_FUNCTION(mi_fatal, fatal)

#undef VORN_MESSAGE_FUNCTION
