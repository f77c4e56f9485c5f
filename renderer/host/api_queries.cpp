// mi_query, answered by the renderer services (the host's own answers are in
// host_queries.cpp), and the render-context query for the scene's first leaf
// instance.
#include "host.h"
#include "vorn/mi_shader_api.h"

#include <cstring>

namespace {

using vorn::host::Host;

} // namespace

extern "C" {

miBoolean mi_query(miInteger code, miState* state, miTag tag, void* result) {
    if (result == nullptr) {
        Host::instance().errors().report(vorn::host::Misuse::badArgument,
                                         "mi_query " + std::to_string(code) + ": no result");
        return miFALSE;
    }
    return Host::instance().services().query(code, state, tag, result);
}

miBoolean mi_rc_run_query(miInteger code, miTag subject, void* result) {
    enum { firstLeafInstance = 3 };
    const miTag leaf = Host::instance().scene().firstLeafInstance;
    if (code != firstLeafInstance || subject != 0 || result == nullptr || leaf == 0) {
        return miFALSE;
    }
    std::memcpy(result, &leaf, sizeof leaf);
    return miTRUE;
}

} // extern "C"
