// The shader-state functions: one store per render context.
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

// The function name is passed in only for the report. The returned pointer refers to a member of
// the render context, so it must not be kept beyond that context's life.
vorn::host::ShaderStateStore* storeOf(miState* state, const char* key, const char* function) {
    if (state == nullptr || state->renderContext == nullptr || key == nullptr) {
        vorn::host::Host::instance().errors().report(vorn::host::Misuse::badArgument,
                                                     std::string(function) +
                                                         ": needs a state with a render context and a key");
        return nullptr;
    }
    return &state->renderContext->shaderState;
}

} // namespace

extern "C" {

// When the arguments are rejected, size is set to 0 if given, so the caller does not go on with a
// stale size beside the null result.
void* mi_shaderstate_get(miState* state, const char* key, miInteger* size) {
    vorn::host::ShaderStateStore* store = storeOf(state, key, "mi_shaderstate_get");
    if (store == nullptr) {
        if (size != nullptr) {
            *size = 0;
        }
        return nullptr;
    }
    return store->get(key, size);
}

void mi_shaderstate_set(miState* state, const char* key, const void* data, miInteger size,
                        miInteger lifetime) {
    vorn::host::ShaderStateStore* store = storeOf(state, key, "mi_shaderstate_set");
    // storeOf has already reported a missing state, context or key, so only a refusal by the store
    // itself is reported here.
    if (store != nullptr && !store->set(key, data, size, lifetime)) {
        vorn::host::Host::instance().errors().report(vorn::host::Misuse::badArgument,
                                                     "mi_shaderstate_set: negative size " +
                                                         std::to_string(size) + " for \"" + key + "\"");
    }
}

} // extern "C"
