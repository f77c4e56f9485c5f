/*
 * Walks the scene's leaf instances and builds two parallel tables, a record and a pass mask for
 * each volume primitive, that share one index. gatherVolumePrimitives sizes the tables by the
 * parameter array and follows the leaf chain; a leaf whose tag list matches goes to addPrimitive,
 * which runs the primitive's shader on the next slot, pins its mask and writes the leaf's data
 * over the record. Slots past the count stay zeroed, and releaseVolumeTables relies on that when
 * it looks for pins to give back. The tables must be released after use, since the masks stay
 * pinned until then.
 */
#include "volumes/keloVolumeGathering.h"

#include "kelo/keloConstants.h"

#include <cstring>

namespace kelo::volumes {

namespace {

constexpr miInteger firstLeafInstanceQuery = 3;
// A leaf list longer than this is taken to run in a circle.
constexpr miUint mostLeaves = 1u << 24;
// Limits both the array length accepted at the start and the capacity that growth may reach.
constexpr miUint mostPrimitives = 1u << 20;

// The records trail the table's head in the same block, so the size is the offset of the first
// record plus the room for the records.
size_t tableBytes(miUint capacity) {
    return offsetof(VolumePrimitiveTable, records) + static_cast<size_t>(capacity) * sizeof(VolumePrimitive);
}

bool allocateTables(VolumeTables& tables, miUint capacity) {
    tables.primitives =
        static_cast<VolumePrimitiveTable*>(mi_mem_int_allocate(__FILE__, __LINE__, tableBytes(capacity)));
    tables.passMasks = static_cast<VolumePassMask*>(
        mi_mem_int_allocate(__FILE__, __LINE__, static_cast<size_t>(capacity) * sizeof(VolumePassMask)));
    // A partial failure can go through releaseVolumeTables because capacity is still 0 in empty
    // tables: its loop then reads none of the masks, which are not yet cleared.
    if (tables.primitives == nullptr || tables.passMasks == nullptr) {
        releaseVolumeTables(tables);
        return false;
    }
    std::memset(static_cast<void*>(tables.primitives), 0, tableBytes(capacity));
    // Release tests the text of every slot up to capacity, used or not, so an uncleared slot would
    // look like a pinned string.
    std::memset(static_cast<void*>(tables.passMasks), 0,
                static_cast<size_t>(capacity) * sizeof(VolumePassMask));
    tables.capacity = capacity;
    return true;
}

// Both tables grown by a tenth and one; false (the tables as they were) when memory runs out.
bool growTables(VolumeTables& tables) {
    // The added one makes small tables grow too: 5 becomes 5 + 0 + 1 = 6, and 20 becomes 20 + 2 +
    // 1 = 23.
    const miUint grown = tables.capacity + tables.capacity / 10 + 1;
    if (grown > mostPrimitives) {
        return false;
    }
    void* primitives = mi_mem_int_reallocate(__FILE__, __LINE__, tables.primitives, tableBytes(grown));
    if (primitives == nullptr) {
        return false;
    }
    // Stored before the masks are tried, because the block may have moved and the old pointer
    // would dangle. Capacity keeps its old value until both blocks have grown, so it never exceeds
    // the room in either one.
    tables.primitives = static_cast<VolumePrimitiveTable*>(primitives);
    void* masks = mi_mem_int_reallocate(__FILE__, __LINE__, tables.passMasks,
                                        static_cast<size_t>(grown) * sizeof(VolumePassMask));
    if (masks == nullptr) {
        return false;
    }
    tables.passMasks = static_cast<VolumePassMask*>(masks);
    std::memset(static_cast<void*>(&tables.primitives->records[tables.capacity]), 0,
                (grown - tables.capacity) * sizeof(VolumePrimitive));
    std::memset(static_cast<void*>(&tables.passMasks[tables.capacity]), 0,
                (grown - tables.capacity) * sizeof(VolumePassMask));
    tables.capacity = grown;
    return true;
}

bool isPrimitiveInstance(miState* state, const ParameterArray<miTag>& primitiveInstances, miTag tag) {
    // A linear search, repeated for each tag of each leaf. An element that cannot be read ends it
    // as no match, and tag 0 matches nothing, so empty array entries are harmless.
    for (miInteger k = 0; k < primitiveInstances.count; ++k) {
        const miTag* element = parameterArrayElement(state, primitiveInstances, k);
        if (element == nullptr) {
            return false;
        }
        if (*element == tag && tag != 0) {
            return true;
        }
    }
    return false;
}

// The first entry of the leaf's tag list that is one of the primitive instances, or 0.
miTag matchedInstance(miState* state, const miInstance& leaf,
                      const ParameterArray<miTag>& primitiveInstances) {
    miUint count = 0;
    const miTag* tags = mi_instance_tags(&leaf, &count);
    for (miUint k = 0; tags != nullptr && k < count; ++k) {
        if (isPrimitiveInstance(state, primitiveInstances, tags[k])) {
            return tags[k];
        }
    }
    return 0;
}

// The primitive's shader fills its words of the record.
bool callPrimitiveShader(miState* state, miTag matched, VolumePrimitive& record) {
    const auto* instance = static_cast<const miInstance*>(mi_db_access(matched));
    if (instance == nullptr) {
        return false;
    }
    // The matched instance stays pinned across the shader call and is unpinned on both outcomes.
    const miTag shader = instance->item;
    const bool filled =
        mi_call_shader_x(nullptr, miSHADER_VOLUME_PRIMITIVE, state, shader, &record) != miFALSE;
    mi_db_unpin(matched);
    return filled;
}

// The mask string named by the first word of the matched instance's parameters.
VolumePassMask passMaskOf(miState* state, miTag matched) {
    // The returned text is non-null exactly when a pin on the string is still held;
    // releaseVolumeTables uses that to decide what to unpin. An empty string is therefore unpinned
    // here and reported like a missing one.
    miInteger size = 0;
    void* data = nullptr;
    if (!mi_query(miQ_DATA_PARAM_SIZE, state, matched, &size) ||
        size < static_cast<miInteger>(sizeof(miTag)) || !mi_query(miQ_DATA_PARAM, state, matched, &data) ||
        data == nullptr) {
        return {nullptr, 0};
    }
    miTag string = 0;
    // Copied bytewise, so the parameter block needs no particular alignment or type.
    std::memcpy(&string, data, sizeof string);
    const auto* text = string != 0 ? static_cast<const char*>(mi_db_access(string)) : nullptr;
    if (text == nullptr) {
        return {nullptr, 0};
    }
    if (text[0] == '\0') {
        mi_db_unpin(string);
        return {nullptr, 0};
    }
    return {text, string};
}

// For a material list only the first tag counts, so the list must hold at least one. It is read
// before the unpin, after which the list may no longer be accessed.
miTag materialOf(const miInstance& leaf) {
    if (leaf.materialIsList == 0) {
        return leaf.material;
    }
    const auto* list = static_cast<const miTag*>(mi_db_access(leaf.material));
    if (list == nullptr) {
        return 0;
    }
    const miTag first = list[0];
    mi_db_unpin(leaf.material);
    return first;
}

bool motionApplies(const miState* state, const miInstance& leaf) {
    const miOptions* options = state->options;
    return options != nullptr && options->motion != 0 && options->shutter > 0.0f &&
           std::memcmp(leaf.motion, VORN_NULL_MATRIX, sizeof(miMatrix)) != 0;
}

// A motion matrix that cannot be inverted leaves the primitive without motion.
void fillMotion(const miState* state, const miInstance& leaf, VolumePrimitive& record) {
    miMatrix inverse;
    if (!motionApplies(state, leaf) || !mi_matrix_invert(inverse, leaf.motion)) {
        return;
    }
    // The delta is taken against the same matrix that goes into objectToWorld, so objectToWorld
    // plus motionDelta gives the inverted motion matrix. With 4 in toWorld and 5 in the inverse,
    // the element stores 1.
    for (int k = 0; k < 16; ++k) {
        record.motionDelta[k] = inverse[k] - leaf.toWorld[k];
    }
}

void fillFromLeaf(const miState* state, miTag leafTag, const miInstance& leaf, VolumePrimitive& record) {
    // The eye value is copied whole, while the next four flags keep only their lowest bit: 3
    // becomes 1 and 2 becomes 0.
    record.visibleEye = leaf.visibleEye;
    record.visibleShadow = leaf.visibleShadow & 1;
    record.visibleReflection = leaf.visibleReflection & 1;
    record.visibleRefraction = leaf.visibleRefraction & 1;
    record.visibleTransparency = leaf.visibleTransparency & 1;
    record.visibleType20 = (leaf.rayFlags & 0x10) != 0 ? 0 : 1;
    // Derived from the two fields just reduced to one bit, so it has to follow them.
    record.visibleSecondary = record.visibleReflection != 0 || record.visibleRefraction != 0 ? 1 : 0;
    std::memcpy(record.objectToWorld, leaf.toWorld, sizeof(miMatrix));
    std::memcpy(record.worldToObject, leaf.toObject, sizeof(miMatrix));
    fillMotion(state, leaf, record);
    record.material = materialOf(leaf);
    record.leafInstance = leafTag;
}

// Adds the primitive of a matched leaf; false when the tables cannot grow.
bool addPrimitive(miState* state, miTag leafTag, const miInstance& leaf, miTag matched,
                  VolumeTables& tables) {
    VolumePrimitiveTable& table = *tables.primitives;
    // One instance can match several leaves, so the array length is only a first estimate: two
    // instances seen in three leaves fill capacity 2 and grow it to 3. Growth may move the
    // records, which is why the code below goes through tables.primitives again and not through
    // the earlier reference.
    if (table.count == tables.capacity && !growTables(tables)) {
        return false;
    }
    const miUint index = tables.primitives->count++;
    VolumePrimitive& record = tables.primitives->records[index];
    // A primitive whose shader fails is skipped, not treated as an error: the slot is cleared of
    // partial output and given back, and true lets the walk go on. The mask is fetched only
    // afterwards, so a skipped primitive leaves no pin behind.
    if (!callPrimitiveShader(state, matched, record)) {
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        --tables.primitives->count;
        return true;
    }
    tables.passMasks[index] = passMaskOf(state, matched);
    // Runs after the shader, so the leaf's visibility, matrices and material win over anything the
    // shader wrote there.
    fillFromLeaf(state, leafTag, leaf, record);
    return true;
}

} // namespace

void gatherVolumePrimitives(miState* state, const ParameterArray<miTag>& primitiveInstances,
                            VolumeTables& tables) {
    const miInteger n = primitiveInstances.count;
    miTag leaf = 0;
    // The allocation comes last in the chain, so the earlier refusals return with nothing to free.
    if (state == nullptr || n <= 0 || static_cast<miUint>(n) > mostPrimitives ||
        !mi_rc_run_query(firstLeafInstanceQuery, 0, &leaf) ||
        !allocateTables(tables, static_cast<miUint>(n))) {
        return;
    }
    for (miUint walked = 0; leaf != 0 && walked < mostLeaves; ++walked) {
        const auto* instance = static_cast<const miInstance*>(mi_db_access(leaf));
        if (instance == nullptr) {
            break;
        }
        // Read while the leaf is pinned, since the instance may not be touched after the unpin
        // below.
        const miTag next = instance->nextLeaf;
        const miTag matched = matchedInstance(state, *instance, primitiveInstances);
        const bool added = matched == 0 || addPrimitive(state, leaf, *instance, matched, tables);
        mi_db_unpin(leaf);
        // When the tables cannot grow, the walk ends but the primitives gathered so far are kept.
        if (!added) {
            break;
        }
        leaf = next;
    }
    const miUint count = tables.primitives->count;
    if (count == 0) {
        // A null primitives pointer is how callers see that there is nothing to render.
        mi_mem_int_release(__FILE__, __LINE__, tables.primitives);
        tables.primitives = nullptr;
        return;
    }
    mi_info("keloVornVolumeEngine(): Processing %5u volume primitives.", count);
}

void releaseVolumeTables(VolumeTables& tables) {
    if (tables.passMasks != nullptr) {
        for (miUint k = 0; k < tables.capacity; ++k) {
            if (tables.passMasks[k].text != nullptr) {
                mi_db_unpin(tables.passMasks[k].string);
            }
        }
        mi_mem_int_release(__FILE__, __LINE__, tables.passMasks);
    }
    if (tables.primitives != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, tables.primitives);
    }
    // Resetting the pointers and capacity makes a second release do nothing.
    tables = VolumeTables{};
}

} // namespace kelo::volumes
