// PassShader: the framework class of the render-pass shaders. Each computes one
// value per accepted sample and writes it straight into the renderer frame
// buffer of one non-material pass; there are no frame-buffer records, levels or
// end-of-sample writes for these passes. An object whose instance does not take
// part in the pass gets black, or lets the ray continue once per sample so that
// what lies behind it can fill the pass; the sample's frame-buffer records come
// out of that ray as they went in.
//
// A family instantiates it with its value type, parameter block, computation
// and eye-ray filter:
//
//     using CameraDepthShader = PassShader<miScalar, CameraDepthParameters,
//         CameraDepthComputation<miScalar, CameraDepthParameters>, PassShaderEyeRayFilter, 2>;
//
// A computation is constructed once per instance from (state, paras) and
// offers `void compute(miState*, const P*, T& value) const`.
#pragma once

#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloPassMask.h"
#include "frameBuffers/keloPassParameters.h"
#include "framework/keloUtilities.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// Accepts eye rays, and transparent rays at reflection and refraction level 0,
// while the renderer reports pass output active (query 161 gives 1).
struct PassShaderEyeRayFilter {
    static bool accepts(miState* state);
};

// The ambient-occlusion pass: eye rays only, with query 161 giving 1 or 4.
struct AOShaderEyeRayFilter {
    static bool accepts(miState* state);
};

namespace kelo {

// Whether the surface last shaded on this sample is opaque enough for the pass.
bool transparencyGatePasses(miState* state, const PassShaderParameters& head,
                            const FrameBufferState& fbState);

// The pass frame buffer's value for this sample; zeros when the buffer is
// unresolved (index 0) or cannot be read.
miColor readPassValue(miState* state, miUint frameBufferIndex);
// Writes nothing for an unresolved buffer, so that no other buffer is overwritten.
void writePassValue(miState* state, miUint frameBufferIndex, const miColor& value);

// A non-contributing object: black into the pass, or the sample's one ray
// continued behind the surface for the passes.
void skipNonContributingObject(miState* state, const PassShaderParameters& head, FrameBufferState* fbState,
                               miUint frameBufferIndex);

} // namespace kelo

template <typename T, typename P, typename Computation, typename EyeRayFilter, int Version>
class PassShader : public Shader<P, ShaderHelper<P>, Version> {
    static_assert(offsetof(P, head) == 0, "a render-pass block begins with the pass-shader head");
    static_assert(sizeof(T) <= sizeof(miColor) && std::is_trivially_copyable_v<T>,
                  "a pass value fits in one frame-buffer value");

  public:
    // The computation reads its parameters first, then the pass is resolved.
    PassShader(miState* initState, const P* initParameters)
        : Shader<P, ShaderHelper<P>, Version>(initState, initParameters),
          computation(initState, initParameters) {
        frameBufferIndex = getNonMaterialPassFrameBufferIndex(
            initState, kelo::readParameter(initState, initParameters->head.nonMaterialPass));
        passIndex = kelo::readParameter(initState, initParameters->head.passIndex);
    }

    // Never writes the shader result; always succeeds.
    bool operator()(T*, miState* callState, const P* callParameters) const {
        if (!EyeRayFilter::accepts(callState)) {
            return true;
        }
        FrameBufferState* fbState = getFrameBufferState(callState);
        if (fbState != nullptr && !kelo::transparencyGatePasses(callState, callParameters->head, *fbState)) {
            return true;
        }
        // Channels that T does not cover are written back as they were read.
        miColor value = kelo::readPassValue(callState, frameBufferIndex);
        const kelo::PassMask mask = kelo::PassMask::lookUp(callState, callState->instance);
        if (!mask.contains(passIndex)) {
            kelo::skipNonContributingObject(callState, callParameters->head, fbState, frameBufferIndex);
            return true;
        }
        T computed;
        std::memcpy(&computed, &value, sizeof computed);
        computation.compute(callState, callParameters, computed);
        std::memcpy(&value, &computed, sizeof computed);
        kelo::writePassValue(callState, frameBufferIndex, value);
        return true;
    }

    miUint frameBufferIndex = 0; // renderer frame buffer of the pass; 0 unresolved
    int passIndex = 0;
    Computation computation;
};
