// probeMaterial: a Material that reports its cached write triple and the colour
// it reads per call; its destructor reports whether the exit handed it the
// state and the parameter block. probeHooked adds shader-level work;
// probeThrowing throws through the framework's export boundary.
#include "framework_probe_shaders.h"

#include "framework/keloUtilities.h"

#include <new>
#include <stdexcept>

namespace {

class ProbeMaterial : public Material<ProbeParameters, ShaderHelper<ProbeParameters>, 2> {
  public:
    using Material::Material;

    ~ProbeMaterial() override {
        mi_info("probe destroyed with%s state and parameters",
                state != nullptr && paras != nullptr ? "" : "out");
    }

    bool operator()(ProbeResult* result, miState* callState, const ProbeParameters* callParameters) const {
        result->writeOperation = writeOperation;
        result->writeFlags = writeFlags;
        result->writeFactor = writeFactor;
        result->color = kelo::readParameter(callState, callParameters->color);
        if (result->records != nullptr) {
            writeColorToFrameBuffers(callState, result->records, result->table, result->color, PASS_BEAUTY);
        }
        return true;
    }
};

class HookedProbe : public ProbeMaterial {
  public:
    using ProbeMaterial::ProbeMaterial;
};

// Throws where the library never does: its constructor for a negative red,
// every call out of memory.
class ThrowingProbe : public ProbeMaterial {
  public:
    ThrowingProbe(miState* initState, const ProbeParameters* initParameters)
        : ProbeMaterial(initState, initParameters) {
        if (initParameters->color.r < 0.0f) {
            throw std::runtime_error("refused at construction");
        }
    }

    bool operator()(ProbeResult*, miState*, const ProbeParameters*) const { throw std::bad_alloc(); }
};

} // namespace

template <> struct kelo::ShaderLevelHooks<HookedProbe> {
    static void init(miState*) { mi_info("probe shader init"); }
    static void exit(miState*) { mi_info("probe shader exit"); }
};

KELO_SHADER_EXPORTS(probeMaterial, ProbeMaterial, ProbeResult)
KELO_SHADER_EXPORTS(probeHooked, HookedProbe, ProbeResult)
KELO_SHADER_EXPORTS(probeThrowing, ThrowingProbe, ProbeResult)
