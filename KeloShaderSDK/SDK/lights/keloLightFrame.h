// The light frame: what every light shader of the library does around its own
// computation. A light constructs a LightFrame first (base state, frame-buffer
// records, its contributions marked), makes its early exits, sets the
// light-space texture coordinate, begins its parameter evaluation, computes its
// unshadowed colour, runs the shadow block, fills its LightData fields and
// returns finish(). Whatever way the light returns, the frame restores the
// VORN_BIT_NOAF flag and entry 0 of the texture list:
//
//     LightFrame frame(state, "vorn_xlight(): Internal state error.");
//     if (!frame.ready()) return miFALSE;
//     ... early exits (return miFALSE) ...
//     frame.setTextureCoordinate(lightSpacePoint);
//     frame.beginParameterEvaluation();
//     *result = ...;                                  // the unshadowed colour
//     frame.shadeShadows(*result, shadowParameters, intensityFactor);
//     frame.lightData().isAmbient = ...;              // the light's own fields
//     return frame.finish();
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloVornBaseState.h"
#include "lights/keloLightShadows.h"
#include "vorn/mi_state.h"

namespace kelo {

class LightFrame {
  public:
    // Fetches "vornbase" (warning with `missingStateMessage` when it is missing),
    // takes the frame-buffer records and marks those the light contributes to.
    LightFrame(miState* state, const char* missingStateMessage);
    ~LightFrame();
    LightFrame(const LightFrame&) = delete;
    LightFrame& operator=(const LightFrame&) = delete;

    // False when the state has no VornBaseState: the light returns false at once.
    bool ready() const { return base_ != nullptr; }
    VornBaseState& base() { return *base_; }
    LightData& lightData() { return base_->lightData; }

    // Entry 0 of the texture list for the light's parameter evaluation (a
    // state without a texture list keeps none).
    void setTextureCoordinate(const miVector& coordinate);
    // Sets VORN_BIT_NOAF while the light evaluates its parameters.
    void beginParameterEvaluation();
    // LightData's unshadowed colour, then the shadow block on `result`.
    void shadeShadows(miColor& result, const LightShadowParameters& shadow, miScalar intensityFactor);
    // The end of a lit call: without ray-traced shadows the state's volume
    // shader is dropped. Returns true.
    bool finish();
    // The end of a call for a ray that sees the light itself rather than
    // sampling it: the colour opaque, nothing glowing or transparent behind it,
    // no shadow and no LightData. Returns true.
    bool finishSeenDirectly(miColor& result);
    // A ray on the unlit side of a one-sided light: a light ray gets no light
    // (false); any other ray sees the light's back as opaque black (true).
    bool finishUnlitSide(miColor& result);

  private:
    miState* state_;
    VornBaseState* base_;
    miUint recordCount_ = 0;
    FrameBufferRecord* records_ = nullptr;
    miVector* textureEntry_ = nullptr; // entry 0 of the texture list, null without one
    miVector savedTextureEntry_{};
    bool flagSetHere_ = false;
    bool tracedRayShadows_ = false;
};

// Whether the ray meets the back side of a rectangle or disc area shape of the
// state's light: a light ray from behind its face, any other ray looking at its
// back. A light without such a shape, or a query that fails, is never behind.
bool isBehindAreaLight(miState* state);

} // namespace kelo
