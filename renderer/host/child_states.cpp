#include "child_states.h"

#include "host.h"

namespace vorn::host {

namespace {

// Longest parent chain that is walked.
constexpr size_t deepestChain = 4096;

} // namespace

size_t stateDepth(const miState* state) {
    size_t depth = 0;
    for (const miState* ancestor = state->parent; ancestor != nullptr && depth < deepestChain;
         ancestor = ancestor->parent) {
        ++depth;
    }
    return depth;
}

miState* prepareChildState(miState* parent, miInteger rayType) {
    if (parent == nullptr || (parent->child == nullptr && parent->renderContext == nullptr)) {
        Host::instance().errors().report(Misuse::badArgument, "trace: the state has no child buffer");
        return nullptr;
    }
    const size_t depth = stateDepth(parent) + 1;
    miState* child = parent->child;
    if (child == nullptr || child == parent) {
        child = parent->renderContext->childBuffer(depth);
        parent->child = child; // the caller reads the hit from its child afterwards
    }
    *child = *parent;
    child->parent = parent;
    child->type = rayType;
    // A ray through a surface travels in the volume the surface hands on; others in the parent's.
    const bool throughSurface = rayType == miRAY_REFRACT || rayType == miRAY_TRANSPARENT;
    child->rayVolume =
        throughSurface && parent->refractionVolume != 0 ? parent->refractionVolume : parent->rayVolume;
    child->shader = nullptr;
    child->child = child->renderContext != nullptr ? child->renderContext->childBuffer(depth + 1) : nullptr;
    return child;
}

} // namespace vorn::host
