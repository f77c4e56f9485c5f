// The per-render-state data of the stand-in renderer (miState::renderContext):
// one render thread's whole ray tree shares its shader-state store, the frame
// buffers of its current sample, the results of connection evaluations and the
// child-state buffers of traced rays.
#pragma once

#include "frame_buffers.h"
#include "host_api.h"
#include "shader_state_store.h"
#include "vorn/mi_state.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn::host {
class RenderThread;
} // namespace vorn::host

struct VORN_HOST_API miRenderContext {
    miRenderContext(); // creates "vornbase"

    vorn::host::ShaderStateStore shaderState;
    vorn::host::SampleValues sample;

    // Starts a new sample: all frame-buffer values zero, no opacity set.
    void beginSample();

    // Opacity of the current sample (rasterizer mode).
    bool opacitySet = false;
    miColor opacity{};

    // Zeroed storage for a connection's result on a state; valid until the same connection
    // is evaluated again on that state.
    void* evaluationStorage(const miState* state, miTag instance, size_t offset, size_t size);

    // A zeroed state buffer for a child ray at `depth` (1 = children of the eye ray).
    miState* childBuffer(size_t depth);

    // Call types of the running calls; query 140 answers the innermost.
    std::vector<miInteger> callTypes;

    // The render thread whose ray tree this is; null outside a render (nothing to trace).
    vorn::host::RenderThread* renderThread = nullptr;

  private:
    std::map<std::tuple<const miState*, miTag, size_t>, std::vector<std::max_align_t>> evaluations_;
    std::deque<miState> children_;
};

namespace vorn::host {

// Sets the call type answered by query 140 for the duration of a call.
class CallTypeScope {
  public:
    CallTypeScope(miRenderContext* context, miInteger callType);
    ~CallTypeScope();
    CallTypeScope(const CallTypeScope&) = delete;
    CallTypeScope& operator=(const CallTypeScope&) = delete;

  private:
    miRenderContext* context_;
};

} // namespace vorn::host
