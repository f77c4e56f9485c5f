// keloVornSurfaceShader: sixteen connected colours copied into the sixteen
// slots of the surface result, its colour written into the beauty passes.
#include "shaders/keloSurfaceShader.h"

#include "frameBuffers/keloFrameBufferState.h"

namespace {

// Evaluates each parameter for the current state and stores it in the result slot of the same
// name; one field list drives both the parameter block and this copy, so the two cannot drift
// apart. The passes are written last because they take the colour just copied. No light is
// sampled, and the call reports success.
class SurfaceShaderClass
    : public Material<SurfaceShaderParameters, ShaderHelper<SurfaceShaderParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;

    bool operator()(SurfaceShaderReturnType* result, miState* callState,
                    const SurfaceShaderParameters* callParameters) const {
#define KELO_COPY_SLOT(ctx, type, name, value, meaning)                                                      \
    result->name = kelo::readParameter(callState, callParameters->name);
        KELO_SURFACE_RESULT_FIELDS(KELO_COPY_SLOT, ~)
#undef KELO_COPY_SLOT
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        if (getFrameBufferInfo(callState, &table, &records) != 0 && writeOperation != 0) {
            const miColor beauty{result->color.r, result->color.g, result->color.b, 1.0f};
            writeColorToFrameBuffers(callState, records, table, beauty, PASS_BEAUTY);
            // With no light loop there is no shadow to leave out, so both beauty passes take the
            // same colour, with alpha 1.
            writeColorToFrameBuffers(callState, records, table, beauty, PASS_BEAUTY_NO_SHADOW);
        }
        return true;
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornSurfaceShader, SurfaceShaderClass, SurfaceShaderReturnType)
