/*
 * Storage is kept and reused between calls: evaluation results by state, instance and offset,
 * child states by depth. Running call types form a stack that CallTypeScope pushes and pops.
 */
#include "render_context.h"

#include "base_state.h"

#include <cstring>

miRenderContext::miRenderContext() {
    vorn::host::createBaseState(shaderState);
}

void miRenderContext::beginSample() {
    sample.clear();
    opacitySet = false;
    opacity = miColor{};
}

void* miRenderContext::evaluationStorage(const miState* state, miTag instance, size_t offset, size_t size) {
    std::vector<std::max_align_t>& storage = evaluations_[{state, instance, offset}];
    // Rounds up to whole units, which keeps the storage aligned for any ordinary type: with
    // 16-byte units, 20 bytes need (20 + 15) / 16 = 2.
    const size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    if (storage.size() < units) {
        storage.resize(units);
    }
    std::memset(storage.data(), 0, storage.size() * sizeof(std::max_align_t));
    return storage.data();
}

miState* miRenderContext::childBuffer(size_t depth) {
    while (children_.size() < depth) {
        children_.emplace_back(); // a deque keeps the earlier buffers where they are
    }
    // Depth 0 has no child buffer; depth 3 is element 2.
    return depth == 0 ? nullptr : &children_[depth - 1];
}

namespace vorn::host {

CallTypeScope::CallTypeScope(miRenderContext* context, miInteger callType) : context_(context) {
    if (context_ != nullptr) {
        context_->callTypes.push_back(callType);
    }
}

CallTypeScope::~CallTypeScope() {
    if (context_ != nullptr) {
        context_->callTypes.pop_back();
    }
}

} // namespace vorn::host
