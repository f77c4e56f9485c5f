/*
 * Translates between pass type numbers and the names scene files use, with one table serving both
 * directions. passTypeName indexes the table and passTypeByName searches it. readPassType decides
 * whether an entry's name or its number counts, and refuses an entry that has both or neither.
 */
#include "pass_type_names.h"

#include <iterator>

namespace vorn::scene {

namespace {

// A name's position is its pass type's number: "beauty" is 0, "diffuse" is 5. Inserting or moving
// an entry shifts the numbers of those after it.
constexpr const char* names[] = {"beauty",
                                 "ambientMaterialColor",
                                 "ambientWhite",
                                 "ambient",
                                 "diffuseMaterialColor",
                                 "diffuse",
                                 "diffuseNoShadow",
                                 "specular",
                                 "specularNoShadow",
                                 "indirect",
                                 "directIrradiance",
                                 "directIrradianceNoShadow",
                                 "shadow",
                                 "shadowLuminance",
                                 "irradianceShadow",
                                 "irradianceShadowLuminance",
                                 "volumeMode4",
                                 "volume",
                                 "volumeMode3",
                                 "reflection",
                                 "refraction",
                                 "scatter",
                                 "incandescence",
                                 "matteOpacity",
                                 "opacity",
                                 "translucence",
                                 "reflectedColor",
                                 "lambertFactor",
                                 "transparencyColor",
                                 "glow",
                                 "custom",
                                 "translucenceNoShadow",
                                 "normal",
                                 "facingRatio",
                                 "beautyNoShadow"};
// This compares the counts only; two names in swapped places would still compile.
static_assert(std::size(names) == PASS_TYPE_COUNT, "a name for every pass type");

// The match is exact, case included. An unknown name is answered with the list of all known ones.
// Nothing is returned after fail(), so the function relies on fail() not coming back.
miInteger passTypeByName(const JsonNode& node) {
    const std::string name = node.string();
    for (miInteger type = 0; type < PASS_TYPE_COUNT; ++type) {
        if (name == names[type]) {
            return type;
        }
    }
    std::string known;
    for (const char* each : names) {
        known += known.empty() ? "" : ", ";
        known += each;
    }
    node.fail("no pass type is named \"" + name + "\"; the pass types are " + known);
}

} // namespace

const char* passTypeName(miInteger passType) {
    // Both bounds are tested before the table is indexed, so a number outside it gives an empty
    // string and not a null pointer.
    return passType >= 0 && passType < PASS_TYPE_COUNT ? names[passType] : "";
}

miInteger readPassType(const JsonNode& pass) {
    const auto byName = pass.find("pass");
    const auto byNumber = pass.find("passType");
    if (byName && byNumber) {
        byNumber->fail("give the pass type by \"pass\" or by \"passType\", not both");
    }
    if (byName) {
        return passTypeByName(*byName);
    }
    if (!byNumber) {
        pass.fail(
            "a frame buffer needs its pass type: \"pass\" (a name such as \"diffuse\") or \"passType\"");
    }
    return static_cast<miInteger>(byNumber->integer(0, PASS_TYPE_COUNT - 1));
}

} // namespace vorn::scene
