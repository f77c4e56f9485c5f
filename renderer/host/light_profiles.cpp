/*
 * Turns the direction of a light ray into an angle from the light's axis and looks up the factor
 * for it in the profile's table, whose angles must ascend.
 */
#include "light_profiles.h"

#include "host.h"
#include "vorn/mi_shader_api.h"

#include <algorithm>
#include <cmath>

namespace vorn::host {

miScalar lightProfileFactor(const miLightProfile& profile, miScalar angle, bool interpolate) {
    // Keeps the reads inside the fixed-size arrays whatever count the profile holds.
    const miInteger count = std::clamp(profile.count, miInteger{1}, miInteger{miLIGHTPROFILE_MAX_ENTRIES});
    // Written as a negation so that a NaN angle also takes the first entry.
    if (!(angle > profile.angle[0])) {
        return profile.factor[0];
    }
    for (miInteger k = 1; k < count; ++k) {
        if (angle < profile.angle[k]) {
            if (!interpolate) {
                return profile.factor[k - 1];
            }
            // Between 0 degrees with factor 1.0 and 10 degrees with 0.5, an angle of 4 gives t =
            // 0.4 and the factor 0.8.
            const miScalar t = (angle - profile.angle[k - 1]) / (profile.angle[k] - profile.angle[k - 1]);
            return profile.factor[k - 1] + t * (profile.factor[k] - profile.factor[k - 1]);
        }
    }
    return profile.factor[count - 1];
}

bool sampleLightProfile(miState* state, miTag profile, bool interpolate, miScalar& factor) {
    Database& database = Host::instance().database();
    if (state == nullptr || database.type(profile) != miDB_LIGHTPROFILE ||
        database.size(profile) < sizeof(miLightProfile)) {
        return false;
    }
    miVector direction{};
    mi_vector_to_light(state, &direction, &state->dir);
    const double length = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                    double(direction.z) * direction.z);
    // The axis is negative z: (0, 0, -1) gives 0 degrees, (1, 0, 0) gives 90. A zero direction
    // counts as on the axis, and the clamp keeps rounding from pushing acos out of its domain.
    const double cosine = length > 0.0 ? std::clamp(-direction.z / length, -1.0, 1.0) : 1.0;
    const miScalar angle = static_cast<miScalar>(std::acos(cosine) * 180.0 / 3.14159265358979323846);
    factor =
        lightProfileFactor(*static_cast<const miLightProfile*>(database.data(profile)), angle, interpolate);
    return true;
}

} // namespace vorn::host
