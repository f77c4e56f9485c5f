// The frame-buffer adapters of the renderer's own materials. The car-paint,
// metallic-paint and fast subsurface-scattering adapters take the material's
// outputs through their connected parameters: the colour is their result, the
// further outputs pass through into the result record, and each per-pass
// input is evaluated and written only when its PassType has records. The
// "mia_material" adapter runs its material itself, with the light-sample
// callbacks installed (keloMiaLightSampleCallbacks.h).
#include "shaders/keloVornFrameBufferAdapter.h"

#include "foundation/keloRenderModes.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloLightLoop.h"
#include "shaders/keloMiaLightSampleCallbacks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};

// Ray types whose passes the adapters write: 0 to 7, footprint and derived rays.
bool servedRayType(miInteger type) {
    return (type >= miRAY_EYE && type <= miRAY_NONE) || type == miRAY_FOOTPRINT || type == miRAY_DERIVED;
}

// Query 160; 0 when the renderer does not answer.
miInteger adapterOutputs(miState* state) {
    miInteger answer = 0;
    return mi_query(miQ_ADAPTER_OUTPUTS, state, 0, &answer) ? answer : 0;
}

// Where a PassType's input lies in the shared inputs, and its kind.
struct PassInput {
    enum Kind { none, colour, scalar } kind = none;
    size_t offset = 0;
};

constexpr std::array<PassInput, PASS_TYPE_COUNT> passInputs() {
    std::array<PassInput, PASS_TYPE_COUNT> inputs{};
    inputs[PASS_BEAUTY] = {PassInput::colour, offsetof(AdapterPassInputs, color)};
    inputs[PASS_BEAUTY_NO_SHADOW] = {PassInput::colour, offsetof(AdapterPassInputs, pass34)};
    for (int k = 1; k <= 12; ++k) {
        inputs[k] = {PassInput::colour, offsetof(AdapterPassInputs, pass1) + sizeof(miColor) * (k - 1)};
    }
    inputs[13] = {PassInput::scalar, offsetof(AdapterPassInputs, pass13)};
    inputs[14] = {PassInput::colour, offsetof(AdapterPassInputs, pass14)};
    inputs[15] = {PassInput::scalar, offsetof(AdapterPassInputs, pass15)};
    for (int k = 16; k <= 22; ++k) {
        inputs[k] = {PassInput::colour, offsetof(AdapterPassInputs, pass16) + sizeof(miColor) * (k - 16)};
    }
    inputs[25] = {PassInput::colour, offsetof(AdapterPassInputs, pass25)};
    inputs[31] = {PassInput::colour, offsetof(AdapterPassInputs, pass31)};
    inputs[26] = {PassInput::colour, offsetof(AdapterPassInputs, pass26)};
    inputs[28] = {PassInput::colour, offsetof(AdapterPassInputs, pass28)};
    inputs[29] = {PassInput::colour, offsetof(AdapterPassInputs, pass29)};
    inputs[27] = {PassInput::scalar, offsetof(AdapterPassInputs, pass27)};
    return inputs;
}

constexpr std::array<PassInput, PASS_TYPE_COUNT> passInputTable = passInputs();

template <typename T> const T& inputAt(const AdapterPassInputs& inputs, size_t offset) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&inputs) + offset);
}

bool hasRecords(const PassTypeTable* table, int passType) {
    return table->types[passType].count > 0;
}

// Clears result words 4-15.
template <typename Result> void clearAfterColour(Result* result) {
    result->clear1 = result->clear2 = result->clear3 = black;
}

// The adapters of materials whose outputs arrive through connected parameters.
template <typename P, typename R, typename Helper, int Version>
class FrameBufferAdapter : public Material<P, Helper, Version> {
  public:
    using Material<P, Helper, Version>::Material;

    bool operator()(R* result, miState* callState, const P* callParameters) const {
        const miColor colour = kelo::readParameter(callState, callParameters->inputs.color);
        result->color = colour;
        if (!kelo::passOutputActive(callState) || !servedRayType(callState->type)) {
            return true;
        }
        if (adapterOutputs(callState) == 0) {
            clearAfterColour(result);
            Helper::copyPassThrough(result, callState, callParameters);
        }
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        if (getFrameBufferInfo(callState, &table, &records) == 0 || this->writeOperation == 0) {
            return true;
        }
        for (int passType = 0; passType < PASS_TYPE_COUNT; ++passType) {
            if (hasRecords(table, passType)) {
                writePass(callState, records, table, callParameters->inputs, colour, passType);
            }
        }
        return true;
    }

  private:
    void writePass(miState* s, FrameBufferRecord* records, const PassTypeTable* table,
                   const AdapterPassInputs& inputs, const miColor& colour, int passType) const {
        const PassInput& input = passInputTable[static_cast<size_t>(passType)];
        if (input.kind == PassInput::scalar) {
            const miScalar value = kelo::readParameter(s, inputAt<miScalar>(inputs, input.offset));
            this->writeScalarToFrameBuffers(s, records, table, value, passType);
        } else if (input.kind == PassInput::colour) {
            const miColor value = passType == PASS_BEAUTY
                                      ? colour
                                      : kelo::readParameter(s, inputAt<miColor>(inputs, input.offset));
            this->writeColorToFrameBuffers(s, records, table, {value.r, value.g, value.b, 1.0f}, passType);
        }
    }
};

// The Helper of an adapter: copies its pass-through parameters, each through
// the parameter rule, into the result fields of the same names.
#define KELO_COPY_PASS_THROUGH(ctx, type, name, value, meaning)                                              \
    result->name = kelo::readParameter(state, paras->name);
#define KELO_ADAPTER_HELPER(Name, PASS_THROUGH)                                                              \
    struct Name##Helper : ShaderHelper<Name##Parameters> {                                                   \
        using ShaderHelper::ShaderHelper;                                                                    \
        static void copyPassThrough(Name##Result* result, miState* state, const Name##Parameters* paras) {   \
            PASS_THROUGH(KELO_COPY_PASS_THROUGH, ~)                                                          \
        }                                                                                                    \
    };                                                                                                       \
    using Name##Class = FrameBufferAdapter<Name##Parameters, Name##Result, Name##Helper, kelo::shaderVersion>;

KELO_ADAPTER_HELPER(MiCarPaintPhenXAdapter, KELO_CAR_PAINT_PASS_THROUGH)
KELO_ADAPTER_HELPER(MiMetallicPaintXAdapter, KELO_METALLIC_PAINT_PASS_THROUGH)
KELO_ADAPTER_HELPER(MisssFastShaderXAdapter, KELO_FAST_SSS_PASS_THROUGH)

// A shader-state record set aside while the adapter's own one is in place,
// and put back when the scope ends: a copy of at most `Capacity` bytes and
// never more than the record holds; a record that did not exist is put back
// as none.
template <size_t Capacity> class SavedShaderState {
  public:
    SavedShaderState(miState* state, const char* key) : state_(state), key_(key) {
        miInteger size = 0;
        if (const void* record = mi_shaderstate_get(state, key, &size); record != nullptr && size > 0) {
            size_ = std::min(static_cast<size_t>(size), Capacity);
            std::memcpy(copy_, record, size_);
            existed_ = true;
        }
    }
    ~SavedShaderState() {
        mi_shaderstate_set(state_, key_, existed_ ? copy_ : nullptr,
                           static_cast<miInteger>(existed_ ? size_ : 0), miSS_LIFETIME_EYERAY);
    }
    SavedShaderState(const SavedShaderState&) = delete;
    SavedShaderState& operator=(const SavedShaderState&) = delete;

  private:
    miState* state_;
    const char* key_;
    alignas(8) unsigned char copy_[Capacity] = {};
    size_t size_ = 0;
    bool existed_ = false;
};

// The output record the material filled, or null when it is missing, not
// filled, or too short for the words read (the material may have replaced it).
const MiaOutputRecord* filledOutputRecord(miState* state) {
    miInteger size = 0;
    const void* record = mi_shaderstate_get(state, MIA_OUTPUT_RECORD_KEY, &size);
    if (record == nullptr || size < static_cast<miInteger>(offsetof(MiaOutputRecord, reserved1))) {
        return nullptr;
    }
    const auto* output = static_cast<const MiaOutputRecord*>(record);
    return output->filled != 0 ? output : nullptr;
}

// The material's colour in the non-light passes after its call. The beauty
// without shadows takes the same parts as the beauty: none of them depends on
// a light's shadow, and without them the two would differ by more than the
// shadow.
struct SlotPass {
    miInteger passType;
    miColor value;
};

// The passes of one call, on the call stack.
struct SlotPasses {
    SlotPass entries[13];
    int count;
    const SlotPass* begin() const { return entries; }
    const SlotPass* end() const { return entries + count; }
};

miColor rgbSum(std::initializer_list<miColor> colours) {
    miColor sum{0.0f, 0.0f, 0.0f, 1.0f};
    for (const miColor& c : colours) {
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1.0f};
    }
    return sum;
}

SlotPasses slotPasses(const MiaOutputRecord& out, bool callbacks, const miColor& secondKindAverage) {
    const miColor* slot = out.slots;
    const miColor secondKind{slot[13].r - secondKindAverage.r, slot[13].g - secondKindAverage.g,
                             slot[13].b - secondKindAverage.b, 1.0f};
    if (callbacks) {
        const miColor beauty = rgbSum({secondKind, slot[16], slot[7], slot[10], slot[20]});
        return {{{PASS_BEAUTY, beauty},
                 {PASS_BEAUTY_NO_SHADOW, beauty},
                 {PASS_DIFFUSE_MATERIAL_COLOR, slot[3]},
                 {PASS_INDIRECT, rgbSum({secondKind, slot[16]})},
                 {PASS_REFLECTION, slot[7]},
                 {PASS_REFRACTION, slot[10]},
                 {PASS_INCANDESCENCE, slot[20]},
                 {PASS_REFLECTED_COLOR, slot[9]},
                 {PASS_TRANSPARENCY_COLOR, slot[12]}},
                9};
    }
    return {{{PASS_BEAUTY, slot[0]},
             {PASS_BEAUTY_NO_SHADOW, slot[0]},
             {PASS_DIFFUSE_MATERIAL_COLOR, slot[3]},
             {PASS_DIFFUSE, slot[1]},
             {PASS_SPECULAR, slot[4]},
             {PASS_INDIRECT, slot[16]},
             {PASS_DIRECT_IRRADIANCE, slot[2]},
             {PASS_REFLECTION, slot[7]},
             {PASS_REFRACTION, slot[10]},
             {PASS_INCANDESCENCE, slot[20]},
             {PASS_TRANSLUCENCE, slot[13]},
             {PASS_REFLECTED_COLOR, slot[9]},
             {PASS_TRANSPARENCY_COLOR, slot[12]}},
            13};
}

// The adapter of the renderer's "mia_material": it runs the material with a
// fresh output record and the light-sample callbacks in place, then writes
// the material's other outputs into the non-light passes.
class MiaFrameBufferAdapter
    : public Material<MiaMaterialXAdapterParameters, ShaderHelper<MiaMaterialXAdapterParameters>,
                      kelo::shaderVersion> {
  public:
    using Material::Material;

    bool operator()(MiaMaterialXAdapterResult* result, miState* callState,
                    const MiaMaterialXAdapterParameters* callParameters) const {
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        const miUint n = getFrameBufferInfo(callState, &table, &records);
        const miInteger q = adapterOutputs(callState);
        const miTag material = kelo::readParameter(callState, callParameters->material);
        if (material == 0) {
            result->color = black;
            if (q == 0) {
                clearAfterColour(result);
            }
            return true;
        }
        const bool callbacks = kelo::readParameter(callState, callParameters->disableCallbacks) == miFALSE;
        const SavedShaderState<sizeof(MiaOutputRecord)> savedOutput(callState, MIA_OUTPUT_RECORD_KEY);
        const SavedShaderState<sizeof(MiaCallbackRecord)> savedCallbacks(callState, MIA_CALLBACK_RECORD_KEY);
        MiaCallbackData data = callbackData(callState, table, records, n);
        installRecords(callState, data, callbacks && n != 0);
        const bool ok = mi_call_shader_x(result, miSHADER_MATERIAL, callState, material, nullptr) != miFALSE;
        if (callState->type == miRAY_SHADOW) {
            applyShadowTransparencyToFrameBuffers(static_cast<int>(n), records, ok ? &result->color : &black,
                                                  false, callState);
            return ok;
        }
        const MiaOutputRecord* output = filledOutputRecord(callState);
        if (q == 0) {
            if (output != nullptr) {
                std::memcpy(&result->slot1, &output->slots[1],
                            sizeof(MiaOutputRecord::slots) - sizeof(miColor) +
                                sizeof(MiaOutputRecord::word95));
            }
            clearAfterColour(result);
        }
        if (output != nullptr && writesPasses(callState, n)) {
            for (const SlotPass& pass : slotPasses(*output, callbacks, data.secondKindAverage)) {
                if (hasRecords(table, pass.passType)) {
                    writeColorToFrameBuffers(callState, records, table,
                                             {pass.value.r, pass.value.g, pass.value.b, 1.0f}, pass.passType);
                }
            }
        }
        return ok;
    }

  private:
    MiaCallbackData callbackData(miState* s, PassTypeTable* table, FrameBufferRecord* records,
                                 miUint n) const {
        MiaCallbackData data{};
        data.state = s;
        data.table = table;
        data.records = records;
        data.recordCount = n;
        data.writeOperation = writeOperation;
        data.writeFlags = writeFlags;
        data.writeFactor = writeFactor;
        data.adapter = this;
        data.refractionLevel = s->refractionLevel;
        data.reflectionLevel = s->reflectionLevel;
        return data;
    }

    static void installRecords(miState* s, MiaCallbackData& data, bool withCallbacks) {
        MiaOutputRecord output{};
        output.size = sizeof output;
        mi_shaderstate_set(s, MIA_OUTPUT_RECORD_KEY, &output, sizeof output, miSS_LIFETIME_EYERAY);
        MiaCallbackRecord record{};
        record.size = sizeof record;
        record.data = &data;
        if (withCallbacks) {
            record.begin = kelo::miaLightSampleBegin;
            record.sample = kelo::miaLightSample;
            record.end = kelo::miaLightSampleEnd;
        }
        mi_shaderstate_set(s, MIA_CALLBACK_RECORD_KEY, &record, sizeof record, miSS_LIFETIME_EYERAY);
    }

    bool writesPasses(miState* s, miUint n) const {
        return kelo::passOutputActive(s) && servedRayType(s->type) && kelo::renderMode(s) != 2 && n != 0 &&
               writeOperation != 0;
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornMiMetallicPaintXAdapter, MiMetallicPaintXAdapterClass,
                    MiMetallicPaintXAdapterResult)
KELO_SHADER_EXPORTS(keloVornMiCarPaintPhenXAdapter, MiCarPaintPhenXAdapterClass, MiCarPaintPhenXAdapterResult)
KELO_SHADER_EXPORTS(keloVornMisssFastShaderXAdapter, MisssFastShaderXAdapterClass,
                    MisssFastShaderXAdapterResult)
KELO_SHADER_EXPORTS(keloVornMiaMaterialXAdapter, MiaFrameBufferAdapter, MiaMaterialXAdapterResult)
