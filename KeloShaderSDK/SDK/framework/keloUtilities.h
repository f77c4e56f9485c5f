// The shader framework: the root classes of every shader object (Shader,
// Material, ShaderHelper), the per-instance life cycle behind each shader's
// four exports, and the export pattern that generates them.
//
// A shader family exports itself with one line in its source file:
//
//     using LambertShader = Surface<LambertParameters, ..., 2>;
//     KELO_SHADER_EXPORTS(keloVornLambert, LambertShader, SurfaceShaderReturnType)
//
// which defines keloVornLambert, keloVornLambert_version (answers 2),
// keloVornLambert_init and keloVornLambert_exit. The object class needs a
// constructor (miState*, const Parameters*) and a const
// operator()(Result*, miState*, const Parameters*) returning bool. Shader has
// members named `state` and `paras`, so name these parameters otherwise
// (callState, callParameters): -Wshadow rejects the shadowing.
#pragma once

#include "foundation/keloAllocationTags.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloExport.h"
#include "foundation/keloExportBoundary.h"
#include "foundation/keloMIDataPtr.h"
#include "foundation/keloParameterList.h"
#include "foundation/keloParameters.h"
#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloFrameBufferWriters.h"
#include "vorn/mi_shader_api.h"

#include <cstddef>
#include <new>

// Root of every shader object. `state` and `paras` are set only by the
// instance exit, right before destruction, so that destructors can use them.
template <typename P, typename Helper, int Version> class Shader {
    static_assert(Version == kelo::shaderVersion, "framework classes are instantiated with version 2");

  public:
    using Parameters = P;
    using ShaderHelperType = Helper;

    Shader(miState*, const P*) {}
    virtual ~Shader() = default;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    miState* state = nullptr;
    const P* paras = nullptr;
};

// Words 0-2 of a material's block, in block lists: the write triple.
#define KELO_MATERIAL_HEAD(FIELD, ctx)                                                                       \
    FIELD(ctx, integer, writeOperation, 1, "0 none, 1 add, 2 multiply, 3 replace, other values add")         \
    FIELD(ctx, integer, writeFlags, 0, "bit 0: pass writes are scaled by writeFactor")                       \
    FIELD(ctx, scalar, writeFactor, 1, "scales the pass writes when writeFlags bit 0 is set")

// Base of every shader that writes material passes. Its parameter block begins
// with the write triple, read once here through the parameter rule.
template <typename P, typename Helper, int Version> class Material : public Shader<P, Helper, Version> {
  public:
    Material(miState* initState, const P* initParameters)
        : Shader<P, Helper, Version>(initState, initParameters),
          writeOperation(kelo::readParameter(initState, initParameters->writeOperation)),
          writeFlags(kelo::readParameter(initState, initParameters->writeFlags)),
          writeFactor(kelo::readParameter(initState, initParameters->writeFactor)) {
        static_assert(offsetof(P, writeOperation) == 0 && offsetof(P, writeFlags) == 4 &&
                          offsetof(P, writeFactor) == 8,
                      "a material's parameter block begins with the write triple");
    }

    // A pass write of every record of one PassType, with this object's write triple.
    void writeColorToFrameBuffers(miState* writeState, FrameBufferRecord* records, const PassTypeTable* table,
                                  const miColor& value, miInteger passType, bool shadow = false,
                                  const miColor* shadowReference = nullptr) const {
        ::writeColorToFrameBuffers(writeState, &value, records, table, &passType, &writeOperation,
                                   &writeFlags, &writeFactor, &shadow, &shadowReference);
    }

    void writeScalarToFrameBuffers(miState* writeState, FrameBufferRecord* records,
                                   const PassTypeTable* table, miScalar value, miInteger passType,
                                   bool shadow = false, const miColor* shadowReference = nullptr) const {
        ::writeScalarToFrameBuffers(writeState, &value, records, table, &passType, &writeOperation,
                                    &writeFlags, &writeFactor, &shadow, &shadowReference);
    }

    miInteger writeOperation; // 0 none, 1 add, 2 multiply, 3 replace, other values add
    miInteger writeFlags;     // bit 0: scale by writeFactor
    miScalar writeFactor;
};

// Per-sample helper: the state and parameter block of one call.
template <typename P> class ShaderHelper {
  public:
    ShaderHelper(miState* callState, const P* callParameters) : state(callState), paras(callParameters) {}

    miState* state;
    const P* paras;
};

namespace kelo {

// Work at shader level (init and exit without a parameter block). A family that
// needs any specialises this before its KELO_SHADER_EXPORTS line.
template <typename Object> struct ShaderLevelHooks {
    static void init(miState*) {}
    static void exit(miState*) {}
};

// The running instance's user slot (renderer query 51), or null.
inline void** instanceSlot(miState* state) {
    void** slot = nullptr;
    if (!mi_query(miQ_FUNC_USERPTR, state, 0, static_cast<void*>(&slot))) {
        return nullptr;
    }
    return slot;
}

// Runs the object's destructor and frees its block.
template <typename Object> void releaseShaderInstance(Object* object) {
    object->~Object();
    mi_mem_int_release(__FILE__, __LINE__, object);
}

template <typename Object>
void initShaderInstance(const AllocationTag& tag, miState* state, const typename Object::Parameters* paras,
                        miBoolean* instanceInit) {
    if (paras == nullptr) {
        if (instanceInit != nullptr) {
            *instanceInit = miTRUE;
        }
        ShaderLevelHooks<Object>::init(state);
        return;
    }
    void** slot = instanceSlot(state);
    if (slot == nullptr) {
        return;
    }
    // A repeated instance init replaces the object instead of leaking it.
    if (auto* previous = static_cast<Object*>(*slot)) {
        previous->state = state;
        previous->paras = paras;
        releaseShaderInstance(previous);
    }
    *slot = nullptr;
    void* block = mi_mem_int_allocate(tag.file, tag.line, sizeof(Object));
    if (block == nullptr) {
        return;
    }
    // A constructor that throws leaves no block behind; the export reports it.
    try {
        *slot = new (block) Object(state, paras);
    } catch (...) {
        mi_mem_int_release(__FILE__, __LINE__, block);
        throw;
    }
}

template <typename Object, typename Result>
miBoolean callShaderInstance(Result* result, miState* state, const typename Object::Parameters* paras) {
    void** slot = instanceSlot(state);
    if (slot == nullptr || *slot == nullptr) {
        return miFALSE;
    }
    return (*static_cast<const Object*>(*slot))(result, state, paras) ? miTRUE : miFALSE;
}

template <typename Object> void exitShaderInstance(miState* state, const typename Object::Parameters* paras) {
    if (paras == nullptr) {
        ShaderLevelHooks<Object>::exit(state);
        return;
    }
    void** slot = instanceSlot(state);
    if (slot == nullptr || *slot == nullptr) {
        return;
    }
    auto* object = static_cast<Object*>(*slot);
    object->state = state;
    object->paras = paras;
    releaseShaderInstance(object);
    *slot = nullptr;
}

} // namespace kelo

// The four exports of a shader with a per-instance object, defined with the
// renderer's generic function types (vorn/mi_shader_types.h) and casting to the
// object's types inside. ObjectClass must be a single name (use an alias for a
// template instance). The object's allocation is tagged as keloAllocationTags.h
// lists the export, else with the file and line of this line's use. No
// exception leaves the exports.
#define KELO_SHADER_EXPORTS(name, ObjectClass, ResultType)                                                   \
    KELO_SHADER_VERSION(name)                                                                                \
    KELO_C_EXPORT void name##_init(miState* state, void* parameters, miBoolean* instanceInit) noexcept {     \
        static constexpr kelo::AllocationTag tag = kelo::objectAllocationTag(#name, {__FILE__, __LINE__});   \
        const auto* paras = static_cast<const ObjectClass::Parameters*>(parameters);                         \
        kelo::callAtExportBoundary(                                                                          \
            #name "_init", [&] { kelo::initShaderInstance<ObjectClass>(tag, state, paras, instanceInit); }); \
    }                                                                                                        \
    KELO_C_EXPORT miBoolean name(void* result, miState* state, void* parameters, void*) noexcept {           \
        auto* typedResult = static_cast<ResultType*>(result);                                                \
        const auto* paras = static_cast<const ObjectClass::Parameters*>(parameters);                         \
        return kelo::callAtExportBoundary(                                                                   \
            #name, [&] { return kelo::callShaderInstance<ObjectClass>(typedResult, state, paras); });        \
    }                                                                                                        \
    KELO_C_EXPORT void name##_exit(miState* state, void* parameters) noexcept {                              \
        const auto* paras = static_cast<const ObjectClass::Parameters*>(parameters);                         \
        kelo::callAtExportBoundary(#name "_exit",                                                            \
                                   [&] { kelo::exitShaderInstance<ObjectClass>(state, paras); });            \
    }
