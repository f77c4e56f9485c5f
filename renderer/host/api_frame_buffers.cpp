// The frame buffers of the current sample and the object-based shader interface
// that resolves their names and reads the string options.
#include "host.h"
#include "vorn/mi_shader_api.h"

#include <cstring>

namespace {

using vorn::host::Host;

// The camera's collection for the state, when the index names one of its buffers.
bool namesBuffer(const miState* state, miUint index) {
    // The render context is not used here, but mi_fb_get and mi_fb_put dereference it as soon as
    // this returns true, so the check has to stay.
    if (state == nullptr || state->renderContext == nullptr || state->camera == nullptr) {
        return false;
    }
    const miFrameBufferCollection* buffers =
        Host::instance().frameBuffers().find(state->camera->frameBufferSet);
    return buffers != nullptr && buffers->contains(index);
}

miFrameBufferCollection* accessFrameBuffers(miShaderInterface*, miState* state) {
    if (state == nullptr || state->camera == nullptr) {
        return nullptr;
    }
    return Host::instance().frameBuffers().find(state->camera->frameBufferSet);
}

miUint frameBufferIndex(miShaderInterface*, miFrameBufferCollection* buffers, const char* name) {
    return buffers != nullptr ? buffers->index(name) : 0;
}

void releaseFrameBuffers(miShaderInterface*, miFrameBufferCollection*) {}

// The return value tells whether the option exists, and *value what it holds. On miFALSE *value is
// left untouched, so a default the caller put there survives.
miBoolean booleanOption(miShaderInterface*, const miOptions* options, const char* name, miBoolean* value) {
    if (options == nullptr || options->stringOptions == nullptr || name == nullptr || value == nullptr) {
        return miFALSE;
    }
    const auto& booleans = options->stringOptions->booleans;
    auto found = booleans.find(name);
    if (found == booleans.end()) {
        return miFALSE;
    }
    *value = found->second ? miTRUE : miFALSE;
    return miTRUE;
}

void releaseInterface(miShaderInterface*) {}

// The table is filled by position, so the order must match the members of miShaderInterface. All
// callers share this one static object, which is why releasing it does nothing.
miShaderInterface objectInterface = {miSHADER_INTERFACE_VERSION, accessFrameBuffers, frameBufferIndex,
                                     releaseFrameBuffers,        booleanOption,      releaseInterface};

} // namespace

extern "C" {

// The caller's memory must hold a whole miColor, whichever buffer the index names. On miFALSE
// nothing is written to it.
miBoolean mi_fb_get(miState* state, miUint index, void* value) {
    if (value == nullptr || !namesBuffer(state, index)) {
        return miFALSE;
    }
    const miColor current = state->renderContext->sample.get(index);
    std::memcpy(value, &current, sizeof current);
    return miTRUE;
}

// Reads a whole miColor from value, so a caller with a single scalar must still pass storage of
// that size.
miBoolean mi_fb_put(miState* state, miUint index, const void* value) {
    if (value == nullptr || !namesBuffer(state, index)) {
        return miFALSE;
    }
    miColor written;
    std::memcpy(&written, value, sizeof written);
    state->renderContext->sample.put(index, written);
    return miTRUE;
}

// The version must match exactly; any other number gets null, never a partly compatible table.
miShaderInterface* mi_get_shader_interface(miInteger version) {
    return version == miSHADER_INTERFACE_VERSION ? &objectInterface : nullptr;
}

} // extern "C"
