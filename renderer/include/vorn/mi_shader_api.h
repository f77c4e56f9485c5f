// The renderer's shader interface: every mi_ function a shader may call, and
// the object-based interface for frame-buffer names and string options.
//
// The stand-in renderer defines and exports these functions (VORN_RENDERER_BUILD).
// The shader library declares them with hidden visibility: its binding defines
// them as forwarders that resolve the renderer's functions by name at first use.
#pragma once

#include "vorn/mi_codes.h"
#include "vorn/mi_shader_types.h"
#include "vorn/mi_state.h"
#include "vorn/mi_types.h"

#ifdef VORN_RENDERER_BUILD
#define MI_API __attribute__((visibility("default")))
#else
#define MI_API __attribute__((visibility("hidden")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct miShaderInterface;

#define MI_FUNCTION(result, name, params, args) MI_API result name params;
#include "vorn/mi_functions.def"
#undef MI_FUNCTION

// Formatted messages, one per channel.
MI_API void mi_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
MI_API void mi_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
MI_API void mi_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
MI_API void mi_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
MI_API void mi_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct miFrameBufferCollection;

// Object-based shader interface (version 3), got from mi_get_shader_interface.
typedef struct miShaderInterface {
    miInteger version;
    // The camera's frame-buffer collection for this state, or null.
    struct miFrameBufferCollection* (*accessFrameBuffers)(struct miShaderInterface* self, miState* state);
    // Index of the named frame buffer; 0 when the collection has no such name.
    miUint (*frameBufferIndex)(struct miShaderInterface* self, struct miFrameBufferCollection* buffers,
                               const char* name);
    void (*releaseFrameBuffers)(struct miShaderInterface* self, struct miFrameBufferCollection* buffers);
    // A boolean of the options' string-option set; false when the option is absent.
    miBoolean (*booleanOption)(struct miShaderInterface* self, const miOptions* options, const char* name,
                               miBoolean* value);
    void (*release)(struct miShaderInterface* self);
} miShaderInterface;

enum { miSHADER_INTERFACE_VERSION = 3 };

#ifdef __cplusplus
}
#endif
