// Evaluation of connected parameters and calls of other shaders.
#include "host.h"
#include "vorn/mi_shader_api.h"

#include <algorithm>

namespace {

using vorn::host::Host;
using vorn::host::Misuse;
using vorn::host::ShaderInstance;

// Deepest nesting of connection evaluations; deeper means a connection cycle.
constexpr int deepestEvaluation = 64;
// Kept per thread, so evaluations on one render thread do not count towards the nesting limit of
// another.
thread_local int evaluationDepth = 0;

// Raises the depth for as long as the object lives, so every way out of evaluateInto lowers it
// again. Copying is deleted because a copy would lower the depth without having raised it.
class EvaluationDepth {
  public:
    EvaluationDepth() { ++evaluationDepth; }
    ~EvaluationDepth() { --evaluationDepth; }
    EvaluationDepth(const EvaluationDepth&) = delete;
    EvaluationDepth& operator=(const EvaluationDepth&) = delete;
    // The constructor has already counted the current level, so 64 nested evaluations pass and the
    // 65th is refused.
    bool tooDeep() const { return evaluationDepth > deepestEvaluation; }
};

void report(Misuse kind, const std::string& text) {
    Host::instance().errors().report(kind, text);
}

// Filled by findConnection. The offset locates the parameter within the running instance and, with
// the instance's tag, identifies the evaluation for counting and for result storage.
struct Connection {
    ShaderInstance* running = nullptr;
    size_t offset = 0;
    miInteger entry = miCONNECTION_NONE;
};

// The running instance and the connection entry of the parameter, or nothing (reported).
bool findConnection(miState* state, const void* parameter, const char* function, Connection& connection) {
    if (state == nullptr || state->shader == nullptr) {
        report(Misuse::badArgument, std::string(function) + ": no shader is running on the state");
        return false;
    }
    Host& host = Host::instance();
    connection.running = host.shaders().find(state->shader);
    if (connection.running == nullptr) {
        report(Misuse::badArgument, std::string(function) + ": the running shader is not a host instance");
        return false;
    }
    // The parameter is recognised by its address, so shaders must pass a pointer into their own
    // parameter block. The address of a local copy gives a negative offset and is reported.
    const long offset = host.shaders().offsetOf(*connection.running, parameter);
    if (offset < 0) {
        report(Misuse::badArgument, std::string(function) + ": the address is not a parameter of instance " +
                                        std::to_string(connection.running->function.tag));
        return false;
    }
    connection.offset = static_cast<size_t>(offset);
    connection.entry = host.shaders().entry(*connection.running, connection.offset);
    return true;
}

// These three entries name no source. mi_phen_eval still tells miCONNECTION_INVALID from the other
// two, so it tests for that one first.
bool isConnected(miInteger entry) {
    return entry != miCONNECTION_NONE && entry != miCONNECTION_UNSET && entry != miCONNECTION_INVALID;
}

// Evaluates the connection into `result` (at least `size` bytes); false when it names nothing.
bool evaluateInto(const Connection& connection, miState* state, void* result, size_t size,
                  miBoolean& success) {
    Host& host = Host::instance();
    const auto source = static_cast<miTag>(connection.entry);
    // Counted before the source is resolved, so evaluations that fail below are included in the
    // count.
    host.shaders().countEvaluation(connection.running->function.tag, connection.offset);
    // A source that is a plain value is answered without calling a shader, so it needs no depth
    // guard and always counts as a success.
    if (const std::vector<unsigned char>* value = host.shaders().value(source)) {
        host.services().evaluateValue(source, *value, result, size, state);
        success = miTRUE;
        return true;
    }
    if (host.shaders().find(source) == nullptr) {
        report(Misuse::unknownTag, "connection entry " + std::to_string(connection.entry) + " of instance " +
                                       std::to_string(connection.running->function.tag) + " names nothing");
        return false;
    }
    // Must stay alive across the call below: a shader called there may evaluate its own
    // connections, which leads back here one level deeper.
    EvaluationDepth depth;
    if (depth.tooDeep()) {
        report(Misuse::badArgument, "connections nest deeper than " + std::to_string(deepestEvaluation) +
                                        " at " + vorn::host::describedInstance(*host.shaders().find(source)) +
                                        ": a cycle, or a chain too long");
        return false;
    }
    // Returning true means only that the source was found and called; the shader's own verdict
    // travels separately in success.
    success = host.lifeCycle().call(source, result, state);
    return true;
}

// Rounds small results up to 16 bytes: a size of 4 gives 16, while 64 stays 64. Taking the maximum
// before the cast also keeps a negative size from turning into a huge unsigned one.
size_t storageSize(miTag source) {
    return static_cast<size_t>(std::max<miInteger>(Host::instance().shaders().resultSize(source), 16));
}

// The shader instance behind a material field; a shader instance named as the
// material serves every call type (a material bound by another shader).
miTag materialShader(miTag material, miTag miMaterial::*field) {
    Host& host = Host::instance();
    if (host.shaders().find(material) != nullptr) {
        return material;
    }
    // The type has to be checked before the cast below, since the tag may name any kind of
    // database element. Returning 0 tells callMaterial that there is no shader to call.
    if (host.database().type(material) != miDB_MATERIAL) {
        return 0;
    }
    return static_cast<const miMaterial*>(host.database().data(material))->*field;
}

// The member pointer picks the material's shader and callType tells that shader how it is being
// used. A material with nothing in the chosen field gives miFALSE without a report, unlike a
// missing state.
miBoolean callMaterial(void* result, miState* state, miTag miMaterial::*field, miInteger callType) {
    if (state == nullptr) {
        report(Misuse::badArgument, "material call without a state");
        return miFALSE;
    }
    const miTag shader = materialShader(state->material, field);
    if (shader == 0) {
        return miFALSE;
    }
    return Host::instance().lifeCycle().call(shader, result, state, callType);
}

miInteger callTypeOfShaderType(miInteger shaderType) {
    switch (shaderType) {
    case miSHADER_ENVIRONMENT:
        return miCT_ENVIRONMENT;
    case miSHADER_VOLUME_PRIMITIVE:
        return miCT_VOLUME;
    default:
        return miCT_MATERIAL;
    }
}

} // namespace

extern "C" {

// An unconnected parameter is returned as it is, so the caller reads the value stored in place. A
// connected one yields a pointer to the evaluated result, and null means an invalid connection or
// a failed lookup. The called shader's own success is not passed on; mi_phen_call is the variant
// that returns it.
void* mi_phen_eval(miState* state, void* parameter) {
    Connection connection;
    if (!findConnection(state, parameter, "mi_phen_eval", connection)) {
        return nullptr;
    }
    if (connection.entry == miCONNECTION_INVALID) {
        return nullptr;
    }
    if (!isConnected(connection.entry)) {
        return parameter;
    }
    if (state->renderContext == nullptr) {
        report(Misuse::badArgument, "mi_phen_eval: the state has no render context");
        return nullptr;
    }
    const size_t size = storageSize(static_cast<miTag>(connection.entry));
    // The storage is requested by instance tag and parameter offset, the same pair that identifies
    // the connection, and the caller gets a pointer to it rather than a copy.
    void* result = state->renderContext->evaluationStorage(state, connection.running->function.tag,
                                                           connection.offset, size);
    miBoolean success = miFALSE;
    return evaluateInto(connection, state, result, size, success) ? result : nullptr;
}

// Unlike mi_phen_eval, an unconnected parameter gives miFALSE and leaves the result unwritten. The
// caller provides the memory, which must hold the size storageSize computes, so at least 16 bytes
// even for a scalar.
miBoolean mi_phen_call(void* result, miState* state, void* parameter) {
    Connection connection;
    if (result == nullptr || !findConnection(state, parameter, "mi_phen_call", connection) ||
        !isConnected(connection.entry)) {
        return miFALSE;
    }
    miBoolean success = miFALSE;
    const size_t size = storageSize(static_cast<miTag>(connection.entry));
    return evaluateInto(connection, state, result, size, success) ? success : miFALSE;
}

miBoolean mi_call_shader_x(void* result, miInteger shaderType, miState* state, miTag shader, void* argument) {
    Host& host = Host::instance();
    if (state == nullptr) {
        report(Misuse::badArgument, "mi_call_shader_x without a state");
        return miFALSE;
    }
    if (host.shaders().find(shader) == nullptr) {
        report(Misuse::unknownTag,
               "mi_call_shader_x: tag " + std::to_string(shader) + " is not a shader instance");
        return miFALSE;
    }
    return host.lifeCycle().callWithArgument(shader, result, state, argument,
                                             callTypeOfShaderType(shaderType));
}

miBoolean mi_call_material(miColor* result, miState* state) {
    return callMaterial(result, state, &miMaterial::shader, miCT_MATERIAL);
}

miBoolean mi_call_shadow_material(miColor* result, miState* state) {
    return callMaterial(result, state, &miMaterial::shadow, miCT_SHADOW);
}

miBoolean mi_call_environment_material(miColor* result, miState* state) {
    return callMaterial(result, state, &miMaterial::environment, miCT_ENVIRONMENT);
}

miBoolean mi_call_volume_material(void* result, miState* state) {
    return callMaterial(result, state, &miMaterial::volume, miCT_VOLUME);
}

miBoolean mi_call_photon_material(miColor* result, miState* state) {
    return callMaterial(result, state, &miMaterial::photon, miCT_PHOTON);
}

// Reads the same volume field as mi_call_volume_material; only the call type tells the shader that
// photons are being handled.
miBoolean mi_call_photonvol_material(miColor* result, miState* state) {
    return callMaterial(result, state, &miMaterial::volume, miCT_PHOTONVOL);
}

} // extern "C"
