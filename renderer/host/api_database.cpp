// The renderer's database functions.
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

vorn::host::Database& database() {
    return vorn::host::Host::instance().database();
}

} // namespace

extern "C" {

void* mi_db_access(miTag tag) {
    return database().access(tag);
}

// The type is written only when the caller passes a pointer for it. A tag whose access yields no
// data reports miDB_NONE without a type lookup.
void* mi_db_access_type(miInteger* type, miTag tag) {
    void* data = database().access(tag);
    if (type != nullptr) {
        *type = data != nullptr ? database().type(tag) : miDB_NONE;
    }
    return data;
}

miInteger mi_db_type(miTag tag) {
    return database().type(tag);
}

void mi_db_unpin(miTag tag) {
    database().unpin(tag);
}

} // extern "C"
