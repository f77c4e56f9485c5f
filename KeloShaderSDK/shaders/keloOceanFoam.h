// Foam over the ocean's colours: up to half the foam tints the colour by the
// foam's light, foam beyond 0.3 covers it, and what it covers also no longer
// lets light or shadow through.
#pragma once

#include "vorn/mi_types.h"

#include <algorithm>

namespace kelo {

struct OceanFoamCover {
    miScalar tint;  // a: the share of the tint times the light added under the foam
    miScalar cover; // b: the foam's own share, of the light alone
    miScalar kept;  // c: what remains of the colour below
};

inline OceanFoamCover oceanFoamCover(miScalar foam) {
    const miScalar b = std::max(foam - 0.3f, 0.0f);
    return {std::min(foam, 0.5f), b, std::max(1.0f - 0.5f * b, 0.0f)};
}

} // namespace kelo

// Composites foam of the given amount, tint and light over the target colour,
// the matte (mode 2 only) and the transparency, each when given; nothing for
// no foam.
inline void oceanFoamComposite(miScalar foam, const miColor& tint, const miColor& light, miColor* target,
                               miInteger mode, miColor* matte, miColor* transparency) {
    if (!(foam > 0.0f)) {
        return;
    }
    const kelo::OceanFoamCover f = kelo::oceanFoamCover(foam);
    const miScalar covered = std::min(std::max(f.cover, 0.0f), 1.0f);
    if (target != nullptr) {
        target->r = f.kept * (target->r + f.tint * tint.r * light.r) + covered * light.r;
        target->g = f.kept * (target->g + f.tint * tint.g * light.g) + covered * light.g;
        target->b = f.kept * (target->b + f.tint * tint.b * light.b) + covered * light.b;
    }
    if (matte != nullptr && mode == 2) {
        matte->r = 1.0f - (1.0f - matte->r) * f.kept;
        matte->g = 1.0f - (1.0f - matte->g) * f.kept;
        matte->b = 1.0f - (1.0f - matte->b) * f.kept;
    }
    if (transparency != nullptr) {
        transparency->r *= f.kept;
        transparency->g *= f.kept;
        transparency->b *= f.kept;
    }
}
