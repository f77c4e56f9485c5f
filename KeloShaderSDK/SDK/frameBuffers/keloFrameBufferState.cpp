// The state shaders of the frame-buffer records. Opcode 0 builds the records of
// a render state from the camera's FrameBufferData, opcode 2 resets them at
// every sample (and resolves the renderer frame buffers at the first one),
// opcode 3 writes level 0 of every record into its renderer frame buffer where
// that sample is still empty, opcode 1 frees the level block.
#include "frameBuffers/keloFrameBufferState.h"
#include "services/keloMessages.h"

#include "foundation/keloColorMath.h"
#include "foundation/keloExport.h"
#include "foundation/keloParameters.h"
#include "frameBuffers/keloFrameBufferData.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "kelo/keloConstants.h"
#include "kelo/keloVornState.h"
#include "services/keloShaderInterface.h"

#include <cstring>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

// Shared by all the set calls below, so that storing and removing an entry name the same lifetime.
constexpr miInteger recordLifetime = miSS_LIFETIME_THREAD;
// Level blocks larger than this are refused.
constexpr long long maxLevelBlockBytes = 1ll << 30;
constexpr const char* heapScratchOption = "vorn allocate temp data on heap";

void reportStateError(const char* problem) {
    mi_error("keloFrameBufferState(): %s", problem);
}

// The level block of the records stored for this state, if any.
FrameBufferLevel* storedLevelBlock(miState* state) {
    // All records share one level allocation and record 0 points at its start, so this is the
    // pointer to release. The size test keeps record 0 from being read out of an entry that is too
    // short for it.
    miInteger size = 0;
    auto* records = static_cast<FrameBufferRecord*>(mi_shaderstate_get(state, FRAME_BUFFER_INFO_KEY, &size));
    if (records == nullptr || size < static_cast<miInteger>(sizeof(FrameBufferRecord))) {
        return nullptr;
    }
    return records[0].levels;
}

void releaseLevelBlock(FrameBufferLevel* levels) {
    if (levels != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, levels);
    }
}

// Puts a null value of size 0 under each of the three keys. The level block is not freed here:
// callers fetch its pointer before this call and release it afterwards, because the records hold
// the only stored way to it.
void removeRecords(miState* state) {
    for (const char* key : {FRAME_BUFFER_INFO_KEY, PASS_TYPE_INFO_KEY, FRAME_BUFFER_STATE_KEY}) {
        mi_shaderstate_set(state, key, nullptr, 0, recordLifetime);
    }
}

// A state without frame buffers keeps no records of an earlier begin. True.
bool removeFrameBufferRecords(miState* state) {
    mi_shaderstate_set(state, FRAME_BUFFER_INFO_KEY, nullptr, 0, recordLifetime);
    return true;
}

// Lays the types end to end in type order: counts of 2, 0 and 3 give first indices 0, 2 and 2. The
// records must therefore be declared in the same order. The total was bounded by
// frameBufferDataProblem(), so the running sum does not overflow.
PassTypeTable buildPassTypeTable(const FrameBufferData& data) {
    PassTypeTable table{};
    miInteger first = 0;
    for (miInteger t = 0; t < PASS_TYPE_COUNT; ++t) {
        table.types[t].first = first;
        table.types[t].count = kelo::typeCountAt(data, t);
        first += table.types[t].count;
    }
    return table;
}

// The level block of n records; null (with an error) when it is too large or
// memory runs out.
FrameBufferLevel* allocateLevelBlock(miState* state, miInteger n) {
    // Counted in 64 bits so that the limit is tested on the true size. A trace depth limit of 10
    // gives 12 levels per record, so 50 records need 600 levels.
    const long long bytes =
        static_cast<long long>(kelo::levelsPerRecord(state)) * n * sizeof(FrameBufferLevel);
    if (bytes > maxLevelBlockBytes) {
        reportStateError("FrameBufferData declares more frame-buffer levels than can be allocated.");
        return nullptr;
    }
    auto* levels = static_cast<FrameBufferLevel*>(mi_mem_int_allocate(__FILE__, __LINE__, bytes));
    if (levels == nullptr) {
        reportStateError("Cannot allocate the frame-buffer levels.");
        return nullptr;
    }
    // beginSample() clears only the first level of a record, so the deeper ones get their initial
    // zeros here.
    std::memset(levels, 0, bytes);
    return levels;
}

// Hands n zeroed records over to the shader state, each pointing at its part
// of the level block. False (the block freed) when that fails.
bool storeRecords(miState* state, miInteger n) {
    // On success the level block stays allocated and is reachable only through the stored records;
    // endState() or a second beginState() releases it. On failure it is released before returning.
    FrameBufferLevel* levels = allocateLevelBlock(state, n);
    if (levels == nullptr) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(n) * sizeof(FrameBufferRecord);
    auto* records = static_cast<FrameBufferRecord*>(mi_mem_int_allocate(__FILE__, __LINE__, bytes));
    if (records == nullptr) {
        reportStateError("Cannot allocate the frame-buffer records.");
        mi_mem_int_release(__FILE__, __LINE__, levels);
        return false;
    }
    std::memset(records, 0, bytes);
    for (miInteger k = 0; k < n; ++k) {
        // With 12 levels per record, record 2 starts at level 24 and owns levels 24 to 35. The
        // stride has to match the depth bound in levelAtDepth(), or records would write into each
        // other's levels.
        records[k].levels = levels + static_cast<size_t>(kelo::levelsPerRecord(state)) * k;
    }
    // Only record 0 carries the marker; beginSample() and endSample() test it there on behalf of
    // all records.
    records[0].frameBufferIndex = FRAME_BUFFER_INDEX_UNRESOLVED;
    mi_shaderstate_set(state, FRAME_BUFFER_INFO_KEY, records, static_cast<miInteger>(bytes), recordLifetime);
    // The temporary array goes away here, so this relies on the shader state holding its own copy.
    // Just the level block lives on, through the pointers in that copy.
    mi_mem_int_release(__FILE__, __LINE__, records);
    // Reading the key back is how a failed store is noticed. The level block must then be released
    // here, as no stored record leads to it.
    if (mi_shaderstate_get(state, FRAME_BUFFER_INFO_KEY, nullptr) == nullptr) {
        reportStateError("Cannot store the frame-buffer records.");
        mi_mem_int_release(__FILE__, __LINE__, levels);
        return false;
    }
    return true;
}

// Opcode 0.
bool beginState(miState* state) {
    kelo::FoundFrameBufferData found = kelo::findFrameBufferData(state);
    if (!found.block) {
        return false;
    }
    const FrameBufferData& data = *found.block.get();
    if (const char* problem = kelo::frameBufferDataProblem(data, found.size, found.block.byteSwapped())) {
        reportStateError(problem);
        return false;
    }
    FrameBufferState frameBufferState{};
    if (kelo::ShaderInterface().booleanOption(state->options, heapScratchOption)) {
        // Read once per state; beginSample() keeps this flag when it clears the others.
        frameBufferState.flags |= FBS_SCRATCH_ON_HEAP;
    }
    // A state begun twice gives up its previous records and their block, but
    // only once nothing refers to that block any more.
    FrameBufferLevel* const previousLevels = storedLevelBlock(state);
    const miInteger n = data.frameBufferInfoCount;
    // New records take the key of the old ones, so the previous block's pointer had to be fetched
    // before this step.
    const bool stored = n > 0 ? storeRecords(state, n) : removeFrameBufferRecords(state);
    if (!stored) {
        // After a failure the old records may still be stored and point at the block about to be
        // released, so the entries go first.
        removeRecords(state);
    }
    releaseLevelBlock(previousLevels);
    if (!stored) {
        return false;
    }
    // Reported without failing: missing types count as empty and surplus counts are not read.
    if (data.frameBufferTypeCountsCount != PASS_TYPE_COUNT) {
        reportStateError("FrameBufferTypeCounts array does not have the expected number of elements.");
    }
    const PassTypeTable table = buildPassTypeTable(data);
    mi_shaderstate_set(state, FRAME_BUFFER_STATE_KEY, &frameBufferState, sizeof frameBufferState,
                       recordLifetime);
    mi_shaderstate_set(state, PASS_TYPE_INFO_KEY, &table, sizeof table, recordLifetime);
    return true;
}

// Opcode 1.
bool endState(miState* state) {
    // The pointer has to be read before the records that hold it are removed, and the block is
    // released only once no record refers to it.
    FrameBufferLevel* const levels = storedLevelBlock(state);
    removeRecords(state);
    releaseLevelBlock(levels);
    return true;
}

// Record flags 0x1-0x100 from the scene's switches.
miUint switchFlags(const FrameBufferInfo& info) {
    // The position in this list decides the bit: the first switch sets FB_COMPOSITE_TRANSPARENCY
    // and each later one the next higher bit. If only compositeTransparency and
    // excludedInReflection are on, the result is 0x1 | 0x4 = 0x5. Reordering the list would change
    // the meaning of the flags.
    const miInteger switches[] = {
        info.compositeTransparency, info.holdOutExcluded,       info.excludedInReflection,
        info.excludedInRefraction,  info.passThroughReflection, info.passThroughRefraction,
        info.premultiplyByOpacity,  info.includeShadows,        info.shadowIgnoresMasks};
    miUint flags = 0;
    miUint bit = FB_COMPOSITE_TRANSPARENCY;
    for (miInteger value : switches) {
        if (value != 0) {
            flags |= bit;
        }
        bit <<= 1;
    }
    return flags;
}

// A missing name is reported but does not stop the rest of the record from being filled in.
void resolveRecord(miState* state, FrameBufferRecord& record, const FrameBufferInfo& info) {
    if (info.frameBufferName == 0) {
        kelo::reportError("Missing frameBufferName parameter in frameBufferInfo record.");
    }
    // For record 0 this also overwrites the unresolved marker, which ends the retries in
    // beginSample().
    record.frameBufferIndex = getNamedFrameBufferID(state, info.frameBufferName);
    record.flags = switchFlags(info);
    record.reflectionLevelMin = info.reflectionLevelMin;
    record.reflectionLevelMax = info.reflectionLevelMax;
    record.refractionLevelMin = info.refractionLevelMin;
    record.refractionLevelMax = info.refractionLevelMax;
    record.vectorSpace = info.vectorSpace;
}

// Flags that a pass type forces, set (set = true) or cleared.
struct ForcedFlags {
    // Unused places hold -1, which applyForcedFlags() skips.
    miInteger types[6];
    miUint flags;
    bool set;
};

// These rules win over the scene's switches. Shadow types include shadows even if includeShadows
// is off, the no-shadow types lose that flag even if it is on, and the last group is marked as
// attribute passes.
constexpr ForcedFlags forcedFlags[] = {
    {{PASS_SHADOW, PASS_SHADOW_LUMINANCE, PASS_IRRADIANCE_SHADOW, PASS_IRRADIANCE_SHADOW_LUMINANCE, -1, -1},
     FB_SHADOW_PASS | FB_INCLUDE_SHADOWS,
     true},
    {{PASS_TRANSLUCENCE_NO_SHADOW, PASS_DIFFUSE_NO_SHADOW, PASS_SPECULAR_NO_SHADOW, PASS_BEAUTY_NO_SHADOW,
      PASS_DIRECT_IRRADIANCE_NO_SHADOW, -1},
     FB_INCLUDE_SHADOWS,
     false},
    {{PASS_NORMAL, PASS_AMBIENT_MATERIAL_COLOR, PASS_DIFFUSE_MATERIAL_COLOR, PASS_REFLECTED_COLOR,
      PASS_TRANSPARENCY_COLOR, PASS_FACING_RATIO},
     FB_ATTRIBUTE_PASS,
     true},
};

// The ranges index the records without a bounds test here. That holds because getFrameBufferInfo()
// hands out a table only after checking that its ranges lie within the n records.
void applyForcedFlags(FrameBufferRecord* records, const PassTypeTable& table) {
    for (const ForcedFlags& rule : forcedFlags) {
        for (miInteger type : rule.types) {
            if (type < 0) {
                continue;
            }
            const PassTypeRange& range = table.types[type];
            for (miInteger k = range.first; k < range.first + range.count; ++k) {
                records[k].flags = rule.set ? records[k].flags | rule.flags : records[k].flags & ~rule.flags;
            }
        }
    }
}

// The first sample of a state: renderer frame buffers, switches, windows.
void resolveRecords(miState* state, FrameBufferRecord* records, miUint n, const PassTypeTable& table) {
    // If the block cannot be read, record 0 keeps its marker, so the next sample tries again and
    // endSample() writes nothing meanwhile.
    const MIDataPtr<FrameBufferData> data = getFrameBufferDataBlock(state);
    if (!data) {
        return;
    }
    const miUint declared = static_cast<miUint>(data->frameBufferInfoCount);
    // The records were sized from an earlier read of the block, so the loop stops at the smaller
    // of the two counts.
    for (miUint k = 0; k < n && k < declared; ++k) {
        resolveRecord(state, records[k], kelo::frameBufferInfoAt(*data.get(), static_cast<miInteger>(k)));
    }
    // Must follow the loop, because resolveRecord() assigns the whole flags field and would wipe
    // out the forced ones.
    applyForcedFlags(records, table);
}

// Opcode 2.
bool beginSample(miState* state) {
    if (!kelo::passOutputActive(state)) {
        return true;
    }
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
    const miUint n = getFrameBufferInfo(state, &table, &records);
    // Comes before the test of n, since a state without frame buffers still has a FrameBufferState
    // to reset.
    if (FrameBufferState* frameBufferState = getFrameBufferState(state)) {
        // The mask keeps the flag that beginState() chose for the whole state and drops everything
        // set during the previous sample.
        frameBufferState->flags &= FBS_SCRATCH_ON_HEAP;
        frameBufferState->transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (n == 0) {
        return true;
    }
    if (records[0].frameBufferIndex == FRAME_BUFFER_INDEX_UNRESOLVED) {
        resolveRecords(state, records, n, *table);
    }
    for (miUint k = 0; k < n; ++k) {
        // Points at the record's first level, the one for trace depth 0, which endSample() later
        // writes out.
        if (FrameBufferLevel* level = records[k].levels) {
            level->passedValue = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            level->opacity = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            level->flags = 0;
        }
    }
    return true;
}

// Nothing has written this sample yet: every channel is zero (-0 counts, NaN does not).
bool isUnwritten(const miColor& c) {
    return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 0.0f;
}

// Tests the same conditions as kelo::inRasterizerMode(), so the two have to stay in step.
bool rasterizerMode(const miState* state) {
    return state->options != nullptr && state->options->scanline == 'r' && state->scanline != 0;
}

void writeSampleValue(miState* state, const FrameBufferRecord& record, bool keepAlpha) {
    miColor current{0.0f, 0.0f, 0.0f, 0.0f};
    // A frame buffer that cannot be read is left alone, just like one whose sample already holds a
    // non-zero channel.
    if (record.levels == nullptr || !mi_fb_get(state, record.frameBufferIndex, &current) ||
        !isUnwritten(current)) {
        return;
    }
    const FrameBufferLevel& level = record.levels[0];
    miColor value = level.passedValue;
    if (rasterizerMode(state)) {
        const miColor one{1.0f, 1.0f, 1.0f, 1.0f};
        value = (one - level.opacity) * current + level.passedValue;
    }
    // Turns partial coverage into full alpha: 0.25 is stored as 1, while zero and negative values
    // stay as they are.
    if (!keepAlpha && value.a > 0.0f) {
        value.a = 1.0f;
    }
    mi_fb_put(state, record.frameBufferIndex, &value);
}

// Opcode 3.
bool endSample(miState* state, const miShaderstateArg& arg) {
    // Other ray types, a sample without a shader result and inactive pass output are no errors;
    // there is just nothing to write, so the call still succeeds.
    if (state->type != miRAY_EYE || !arg.shaderReturn || !kelo::passOutputActive(state)) {
        return true;
    }
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
    const miUint n = getFrameBufferInfo(state, &table, &records);
    // Until the names are resolved there is no renderer frame buffer to write.
    if (n == 0 || records[0].frameBufferIndex == FRAME_BUFFER_INDEX_UNRESOLVED) {
        return true;
    }
    // The volume passes keep the alpha they computed.
    const miInteger volumeBegin = table->types[PASS_VOLUME_MODE_4].first;
    // The range relies on the table's type order and takes in any types between the two. If mode 4
    // starts at record 20 and mode 3 starts at 23 with 2 records, the end is 25 and records 20 to
    // 24 keep their alpha.
    const miInteger volumeEnd =
        table->types[PASS_VOLUME_MODE_3].first + table->types[PASS_VOLUME_MODE_3].count;
    for (miUint k = 0; k < n; ++k) {
        const auto index = static_cast<miInteger>(k);
        writeSampleValue(state, records[k], index >= volumeBegin && index < volumeEnd);
    }
    return true;
}

// Init with no parameter block: the shader must run as a state shader.
void checkStateShaderCall(miState* state, const char* message, miBoolean* instanceInit) {
    // Starting from -1 means that a query without an answer is reported like a wrong call type.
    miInteger callType = -1;
    if (!mi_query(miQ_FUNC_CALLTYPE, state, 0, &callType) || callType != miCT_STATE) {
        kelo::reportError(message);
    }
    // Tells the renderer that no separate init per shader instance is wanted.
    if (instanceInit != nullptr) {
        *instanceInit = miFALSE;
    }
}

} // namespace

KELO_SHADER_VERSION(keloFrameBufferState)

KELO_SHADER_INIT(keloFrameBufferState, miState* state, void* paras, miBoolean* instanceInit) {
    if (paras == nullptr) {
        checkStateShaderCall(state,
                             "keloFrameBufferState(): Not invoked as state shader.\n"
                             "Could be a version mismatch. Re-export the .mi",
                             instanceInit);
    }
}

KELO_SHADER(keloFrameBufferState, void*, miState* state, void*, miShaderstateArg* arg) {
    // A null argument becomes -1, which matches no branch and so ends in the warning, as a null
    // state does. The sample exit branch can therefore use arg without a test.
    const miInteger op = arg != nullptr ? arg->op : -1;
    bool done = false;
    if (state != nullptr && op == miSHADERSTATE_STATE_INIT) {
        done = beginState(state);
    } else if (state != nullptr && op == miSHADERSTATE_STATE_EXIT) {
        done = endState(state);
    } else if (state != nullptr && op == miSHADERSTATE_SAMPLE_INIT) {
        done = beginSample(state);
    } else if (state != nullptr && op == miSHADERSTATE_SAMPLE_EXIT) {
        done = endSample(state, *arg);
    } else {
        kelo::reportWarning("vorn_state(): Invoked with invalid opcode.");
    }
    // miFALSE comes from a failed beginState() or an invalid call; the other three handlers return
    // true on every path.
    return done ? miTRUE : miFALSE;
}

KELO_SHADER_VERSION(keloFrameBufferInit)

KELO_SHADER_INIT(keloFrameBufferInit, miState* state, FrameBufferInitParameters* paras,
                 miBoolean* instanceInit) {
    if (paras == nullptr) {
        checkStateShaderCall(state,
                             "keloFrameBufferInit(): Not invoked as state shader.\n"
                             "Could be a version mismatch. Re-export the .mi",
                             instanceInit);
    }
}

// Gives the frame buffer of one non-material pass a colour at the start of each sample. The pass
// is chosen by its position in the scene's list, and the name found there leads to the renderer
// frame buffer.
KELO_SHADER(keloFrameBufferInit, void*, miState* state, FrameBufferInitParameters* paras,
            miShaderstateArg* arg) {
    const miInteger op = arg != nullptr ? arg->op : -1;
    // These opcodes need no work here and are accepted quietly, so that only unknown ones cause a
    // warning.
    if (op == miSHADERSTATE_STATE_INIT || op == miSHADERSTATE_STATE_EXIT || op == miSHADERSTATE_SAMPLE_EXIT) {
        return miTRUE;
    }
    if (op != miSHADERSTATE_SAMPLE_INIT || state == nullptr) {
        kelo::reportWarning("keloFrameBufferInit(): Invoked with invalid opcode.");
        return miFALSE;
    }
    if (paras != nullptr && kelo::passOutputActive(state)) {
        const miUint index =
            getNonMaterialPassFrameBufferIndex(state, kelo::readParameter(state, paras->nonMaterialPass));
        // Index 0 stands for no frame buffer, for instance when the pass number is negative or
        // beyond the list. The colour parameter is then not read at all.
        if (index != 0) {
            const miColor color = kelo::readParameter(state, paras->color);
            // If a record shares this frame buffer, a colour with a non-zero channel makes
            // isUnwritten() fail, and endSample() leaves the sample as it is.
            mi_fb_put(state, index, &color);
        }
    }
    return miTRUE;
}
