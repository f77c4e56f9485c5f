/*
 * Answers queries by copying one value into the caller's buffer. answerQuery sorts the codes into
 * groups, and each helper finds its source: a database item, a shader instance, the running shader
 * or the state. When an answer is miFALSE nothing has been written to the buffer. The buffer
 * itself is not checked, so it must be non-null and large enough for the type of the code asked.
 */
#include "host_queries.h"

#include "host.h"

#include <cstring>

namespace vorn::host {

namespace {

// The type of the value sets how many bytes are written, so each call must pass exactly the type
// the query's caller expects. Copying bytes also makes no demand on the alignment of the buffer.
template <typename T> miBoolean answer(void* result, const T& value) {
    std::memcpy(result, &value, sizeof value);
    return miTRUE;
}

// The item's data when the view is of an item of that type.
template <typename Record> Record* recordOf(const ItemView& item, miInteger type) {
    // The size test rejects an item too small to hold the record, which would otherwise be read
    // past its end.
    return item.type == type && item.size >= sizeof(Record) ? static_cast<Record*>(item.data) : nullptr;
}

template <typename Record> const Record* itemOf(miTag tag, miInteger type) {
    return recordOf<Record>(Host::instance().database().view(tag), type);
}

// Tries the kinds of item in turn: user data, instance, shader, then string. Shaders are looked up
// by tag in the instance registry rather than through the database view.
miBoolean dataSize(miTag tag, void* result) {
    const ItemView item = Host::instance().database().view(tag);
    if (const auto* userData = recordOf<miUserdata>(item, miDB_USERDATA)) {
        return answer(result, userData->dataSize);
    }
    if (const auto* instance = recordOf<miInstance>(item, miDB_INSTANCE)) {
        return answer(result, instance->parameterSize);
    }
    if (const auto* shader = Host::instance().shaders().find(tag)) {
        return answer(result, shader->function.parameterSize);
    }
    // A string item: its size in bytes, so that its text is read within it.
    if (item.type == miDB_STRING) {
        return answer(result, static_cast<miInteger>(item.size));
    }
    return miFALSE;
}

miBoolean dataPointer(miTag tag, void* result) {
    const ItemView item = Host::instance().database().view(tag);
    if (auto* userData = recordOf<miUserdata>(item, miDB_USERDATA)) {
        // The user's bytes start directly behind the miUserdata header in the same item, so the
        // address is computed instead of read from a field.
        void* data = reinterpret_cast<unsigned char*>(userData) + sizeof(miUserdata);
        return answer(result, data);
    }
    if (auto* instance = recordOf<miInstance>(item, miDB_INSTANCE)) {
        // The pointer itself is the value copied; the caller receives the address of the
        // parameters, not their contents.
        void* data = instance->parameters;
        return answer(result, data);
    }
    if (const auto* shader = Host::instance().shaders().find(tag)) {
        return answer(result, shader->function.parameters);
    }
    return miFALSE;
}

// The innermost entry of the context's call type stack wins. With an empty stack the running
// shader's own call type is used, and without a known shader, or with a null state, the answer is
// miCT_MATERIAL.
miBoolean callType(const miState* state, void* result) {
    if (state != nullptr && state->renderContext != nullptr && !state->renderContext->callTypes.empty()) {
        return answer(result, state->renderContext->callTypes.back());
    }
    const auto* running = state != nullptr ? Host::instance().shaders().find(state->shader) : nullptr;
    return answer(result, running != nullptr ? running->callType : miInteger{miCT_MATERIAL});
}

miBoolean lightQuery(miInteger code, miTag tag, void* result) {
    const auto* light = itemOf<miLight>(tag, miDB_LIGHT);
    if (light == nullptr) {
        return miFALSE;
    }
    switch (code) {
    case miQ_LIGHT_AREA:
        return answer(result, light->areaKind);
    case miQ_LIGHT_AREA_R_EDGE_U:
        return answer(result, light->edgeU);
    case miQ_LIGHT_AREA_R_EDGE_V:
        return answer(result, light->edgeV);
    case miQ_LIGHT_AREA_D_NORMAL:
        return answer(result, light->discNormal);
    // answerQuery sends only light codes here, so the one left for this branch is
    // miQ_LIGHT_USERDATA.
    default:
        return answer(result, light->userData);
    }
}

miBoolean instanceQuery(miInteger code, miTag tag, void* result) {
    const auto* instance = itemOf<miInstance>(tag, miDB_INSTANCE);
    if (instance == nullptr) {
        return miFALSE;
    }
    if (code == miQ_INST_ITEM) {
        return answer(result, instance->item);
    }
    // The remaining code is miQ_INST_TO_LIGHT_MATRIX: the whole matrix is copied, so the buffer
    // needs room for a miMatrix.
    std::memcpy(result, instance->toObject, sizeof(miMatrix));
    return miTRUE;
}

miBoolean runningShaderQuery(miInteger code, miState* state, void* result) {
    if (state == nullptr || state->shader == nullptr) {
        return miFALSE;
    }
    if (code == miQ_FUNC_USERPTR) {
        // Gives the address of the shader's user pointer, so the caller can store a new pointer
        // through it as well as read the present one. The lock below is copied by value.
        return answer(result, &state->shader->userPointer);
    }
    return answer(result, state->shader->lock);
}

miBoolean stateQuery(miInteger code, miState* state, void* result) {
    if (state == nullptr) {
        return miFALSE;
    }
    switch (code) {
    case miQ_TEXTURE_LIST:
        // Tells only whether a texture list exists; the list itself is not returned.
        return answer(result, miBoolean{state->texList != nullptr ? miTRUE : miFALSE});
    case miQ_NUM_BUMPS:
        return answer(result, state->bumpCount);
    case miQ_NUM_DERIVS:
        return answer(result, state->derivCount);
    case miQ_CURRENT_MATERIAL:
        return answer(result, state->material);
    default:
        return callType(state, result);
    }
}

miBoolean resultSize(miTag tag, void* result) {
    const miInteger size = Host::instance().shaders().resultSize(tag);
    // A size of zero or less counts as no answer, and the buffer is left alone.
    return size > 0 ? answer(result, size) : miFALSE;
}

} // namespace

miBoolean answerQuery(miInteger code, miState* state, miTag tag, void* result) {
    Host& host = Host::instance();
    switch (code) {
    case miQ_INST_TO_LIGHT_MATRIX:
    case miQ_INST_ITEM:
        return instanceQuery(code, tag, result);
    case miQ_DATA_PARAM_SIZE:
        return dataSize(tag, result);
    case miQ_DATA_PARAM:
        return dataPointer(tag, result);
    case miQ_ITEM_KIND:
        // Presence is tested first, so a tag with no item gives miFALSE instead of some type
        // value.
        return host.database().contains(tag) ? answer(result, host.database().type(tag)) : miFALSE;
    case miQ_LIGHT_AREA:
    case miQ_LIGHT_AREA_R_EDGE_U:
    case miQ_LIGHT_AREA_R_EDGE_V:
    case miQ_LIGHT_AREA_D_NORMAL:
    case miQ_LIGHT_USERDATA:
        return lightQuery(code, tag, result);
    case miQ_FUNC_USERPTR:
    case miQ_FUNC_LOCK:
        return runningShaderQuery(code, state, result);
    case miQ_FUNC_RESULT_SIZE:
        return resultSize(tag, result);
    case miQ_TEXTURE_LIST:
    case miQ_NUM_BUMPS:
    case miQ_NUM_DERIVS:
    case miQ_CURRENT_MATERIAL:
    case miQ_FUNC_CALLTYPE:
        return stateQuery(code, state, result);
    case miQ_SCENE_BBOX_MIN:
        return answer(result, host.scene().boxMin);
    case miQ_SCENE_BBOX_MAX:
        return answer(result, host.scene().boxMax);
    case miQ_GEO_HAS_DATA:
        return answer(result, miBoolean{miTRUE});
    // Constant answers, the same for every state and tag. The explicit miInteger fixes the number
    // of bytes that are copied.
    case miQ_RENDER_MODE:
    case miQ_MOTION_STEPS:
    case miQ_ADAPTER_OUTPUTS:
        return answer(result, miInteger{0});
    case miQ_PASS_OUTPUT:
        return answer(result, miInteger{1});
    default:
        return miFALSE;
    }
}

} // namespace vorn::host
