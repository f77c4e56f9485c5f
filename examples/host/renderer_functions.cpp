#include "renderer_functions.h"

#include "vorn/mi_shader_api.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<size_t> liveBlocks{0};

void printMessage(const char* channel, const char* format, va_list arguments) {
    std::fprintf(stderr, "%s: ", channel);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

} // namespace

size_t liveMemoryBlocks() {
    return liveBlocks.load();
}

extern "C" {

// Answers the running shader's user slot, where the library keeps its shader
// object between init and exit; this host answers no other query.
miBoolean mi_query(miInteger code, miState* state, miTag, void* result) {
    if (code != miQ_FUNC_USERPTR || state == nullptr || state->shader == nullptr || result == nullptr) {
        return miFALSE;
    }
    *static_cast<void***>(result) = &state->shader->userPointer;
    return miTRUE;
}

// Zeroed memory, as the renderer's memory manager hands it out.
void* mi_mem_int_allocate(const char*, int, size_t size) {
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block != nullptr) {
        ++liveBlocks;
    }
    return block;
}

void mi_mem_int_release(const char*, int, void* block) {
    if (block != nullptr) {
        --liveBlocks;
        std::free(block);
    }
}

// This host keeps no shader state: there are no frame buffers to write.
void* mi_shaderstate_get(miState*, const char*, miInteger* size) {
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

#define EXAMPLE_MESSAGE_FUNCTION(name, channel)                                                              \
    void name(const char* format, ...) {                                                                     \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        printMessage(channel, format, arguments);                                                            \
        va_end(arguments);                                                                                   \
    }
EXAMPLE_MESSAGE_FUNCTION(mi_info, "info")
EXAMPLE_MESSAGE_FUNCTION(mi_warning, "warning")
EXAMPLE_MESSAGE_FUNCTION(mi_error, "error")
#undef EXAMPLE_MESSAGE_FUNCTION
}
