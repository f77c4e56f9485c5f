/*
 * Reads a light profile's two parallel columns into the fixed-size table of the shader interface.
 * Both columns are checked for size and then against each other before anything is stored, so one
 * index serves both.
 */
#include "light_profile_reader.h"

namespace vorn::scene {

namespace {

constexpr double largestFactor = 1e6;

std::vector<JsonNode> tableColumn(const JsonNode& node) {
    std::vector<JsonNode> column = node.elements();
    // The upper limit keeps the writes into the table's arrays within bounds.
    if (column.empty() || column.size() > miLIGHTPROFILE_MAX_ENTRIES) {
        node.fail("a light profile has 1 to " + std::to_string(miLIGHTPROFILE_MAX_ENTRIES) + " entries");
    }
    return column;
}

} // namespace

LightProfileSpec readLightProfile(const JsonNode& node) {
    node.allowOnly({"name", "angles", "factors"});
    LightProfileSpec profile;
    profile.name = node.require("name").name();
    const JsonNode anglesNode = node.require("angles");
    const std::vector<JsonNode> angles = tableColumn(anglesNode);
    const std::vector<JsonNode> factors = tableColumn(node.require("factors"));
    if (factors.size() != angles.size()) {
        node.require("factors").fail("expected one factor per angle (" + std::to_string(angles.size()) + ")");
    }
    miLightProfile& table = profile.table;
    table.count = static_cast<miInteger>(angles.size());
    for (size_t k = 0; k < angles.size(); ++k) {
        table.angle[k] = static_cast<miScalar>(angles[k].number(0.0, 180.0));
        // Compares the stored floats, not the doubles read, so two angles that differ only beyond
        // float precision are refused as equal. Angles 0, 45, 45 fail at the third entry.
        if (k > 0 && !(table.angle[k] > table.angle[k - 1])) {
            angles[k].fail("the angles of a light profile ascend");
        }
        table.factor[k] = static_cast<miScalar>(factors[k].number(0.0, largestFactor));
    }
    return profile;
}

} // namespace vorn::scene
