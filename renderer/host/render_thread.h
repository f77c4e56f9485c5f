// What one render thread keeps while it traces the loaded scene: the scene,
// its render context, the hit records of its ray tree (one per depth) and how
// far each light loop of its states has come. A render context that names a
// render thread traces the scene; one without is outside a render. It
// lives on its thread: at its end the thread's pins go back to the database.
#pragma once

#include "host_api.h"
#include "ray_hit.h"
#include "traced_scene.h"
#include "vorn/mi_state.h"

#include <deque>
#include <vector>

namespace vorn::host {

class VORN_HOST_API RenderThread {
  public:
    RenderThread(const TracedScene& scene, miRenderContext& context, miUint number);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    const TracedScene& scene() const { return scene_; }
    miRenderContext& context() { return context_; }
    miUint number() const { return number_; } // the states' thread number

    // The hit record of the state at this depth of the ray tree (0: the eye ray).
    miRayHit& hitAt(size_t depth);

    // The next sample of the light loop of (state, light); counts up per call.
    miInteger& lightSampleCounter(const miState* state, miTag light);
    // The light loop of (state, light) is over.
    void endLightLoop(const miState* state, miTag light);
    // A new ray fills this state buffer: its unfinished light loops are forgotten.
    void forgetLightLoops(const miState* state);
    void forgetAllLightLoops() { lightLoops_.clear(); }

  private:
    struct LightLoop {
        const miState* state;
        miTag light;
        miInteger next;
    };

    const TracedScene& scene_;
    miRenderContext& context_;
    miUint number_;
    std::deque<miRayHit> hits_; // a deque keeps the records where they are
    std::vector<LightLoop> lightLoops_;
};

// The render thread tracing for the state, or null outside a render.
VORN_HOST_API RenderThread* renderThreadOf(const miState* state);

} // namespace vorn::host
