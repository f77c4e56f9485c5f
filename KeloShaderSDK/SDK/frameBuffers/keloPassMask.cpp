#include "frameBuffers/keloPassMask.h"

#include <cstdint>
#include <cstring>

namespace {

// Value of a hex digit as the scene export writes it ('0'-'9', 'A'-'F', 'a'-'f').
int hexDigitValue(char c) {
    if (c < 'A') {
        return c - '0';
    }
    return c >= 'a' ? c - 'W' : c - '7';
}

// Head of the user-data chain of a material or instance item; 0 for others.
miTag itemUserData(miTag item) {
    miInteger type = miDB_NONE;
    void* data = item != 0 ? mi_db_access_type(&type, item) : nullptr;
    if (data == nullptr) {
        return 0;
    }
    miTag userData = 0;
    if (type == miDB_MATERIAL) {
        userData = static_cast<const miMaterial*>(data)->userData;
    } else if (type == miDB_INSTANCE) {
        userData = static_cast<const miInstance*>(data)->userData;
    }
    mi_db_unpin(item);
    return userData;
}

// The mask string's tag: the first word of the user-data parameters.
miTag maskStringTag(miState* state, miTag userData) {
    miInteger size = 0;
    if (userData == 0 || !mi_query(miQ_DATA_PARAM_SIZE, state, userData, &size) ||
        size < static_cast<miInteger>(sizeof(miTag))) {
        return 0;
    }
    void* parameters = nullptr;
    if (!mi_query(miQ_DATA_PARAM, state, userData, static_cast<void*>(&parameters)) ||
        parameters == nullptr) {
        return 0;
    }
    miTag tag = 0;
    std::memcpy(&tag, parameters, sizeof tag);
    return tag;
}

} // namespace

bool contributesToPass(int p, const char* passMask) {
    if (p < 0) {
        return false;
    }
    return passMask == nullptr || kelo::maskContains(p, passMask, SIZE_MAX);
}

namespace kelo {

bool maskContains(int p, const char* mask, size_t length) {
    const size_t index = static_cast<size_t>(p) / 4;
    if (index >= length || strnlen(mask, index + 1) <= index) {
        return false;
    }
    const auto digit = static_cast<unsigned>(hexDigitValue(mask[index]));
    return ((digit >> (p % 4)) & 1u) != 0;
}

PassMask PassMask::lookUp(miState* state, miTag item) {
    PassMask mask;
    mask.string_ = StringItem(state, maskStringTag(state, itemUserData(item)));
    return mask;
}

} // namespace kelo
