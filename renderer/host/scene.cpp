/*
 * Puts the scene-wide records into their default state, at construction and on each reset.
 */
#include "scene.h"

namespace vorn::host {

Scene::Scene() {
    reset();
}

void Scene::reset() {
    options_ = miOptions{};
    options_.trace = miTRUE;
    options_.traceDepth = 4;
    options_.reflectionDepth = 4;
    options_.refractionDepth = 4;
    options_.shadowDepth = 4;
    options_.samplesPerPixel = 1;
    options_.shadow = 1; // shadows on, not in segments
    stringOptions_.booleans.clear();
    // The blank options assigned above dropped this pointer, so it is set again.
    options_.stringOptions = &stringOptions_;
    boxMin = miVector{};
    boxMax = miVector{};
    firstLeafInstance = 0;
}

} // namespace vorn::host
