/*
 * Implements checked access to a JSON value: each accessor tests the type, then the range where
 * there is one, and fails at the node's path. Child nodes extend that path by a key or an index. A
 * node refers to its JSON value without copying it, so the parsed document must outlive its nodes.
 * The keyed overloads go through find() and leave the checks to the plain ones.
 */
#include "json_node.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace vorn::scene {

namespace {

// The stream's default six significant digits keep messages short: 0.5 prints as "0.5" and 1000000
// as "1e+06".
std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

void JsonNode::expectObject() const {
    if (!value_.is_object()) {
        fail("expected an object");
    }
}

// Checks for an object first, so that a wrong type is not reported as a missing key.
bool JsonNode::has(const char* key) const {
    expectObject();
    return value_.contains(key);
}

JsonNode JsonNode::require(const char* key) const {
    if (!has(key)) {
        // Told at the parent's path, as the missing member has none.
        fail(std::string("the key \"") + key + "\" is missing");
    }
    return JsonNode(value_.at(key), path_ + "/" + key);
}

// Only an absent key gives nullopt; a member that is null still yields a node, and a typed read of
// it fails.
std::optional<JsonNode> JsonNode::find(const char* key) const {
    if (!has(key)) {
        return std::nullopt;
    }
    return JsonNode(value_.at(key), path_ + "/" + key);
}

void JsonNode::allowOnly(std::initializer_list<const char*> keys) const {
    expectObject();
    for (const auto& member : value_.items()) {
        bool known = false;
        for (const char* key : keys) {
            known = known || member.key() == key;
        }
        if (!known) {
            // A node is made for the unknown member so that the fault carries that member's own
            // path.
            JsonNode(member.value(), path_ + "/" + member.key()).fail("unknown key \"" + member.key() + "\"");
        }
    }
}

std::vector<JsonNode> JsonNode::elements() const {
    if (!value_.is_array()) {
        fail("expected an array");
    }
    std::vector<JsonNode> elements;
    for (size_t i = 0; i < value_.size(); ++i) {
        elements.emplace_back(value_[i], path_ + "/" + std::to_string(i));
    }
    return elements;
}

bool JsonNode::boolean() const {
    if (!value_.is_boolean()) {
        fail("expected true or false");
    }
    return value_.get<bool>();
}

double JsonNode::number() const {
    if (!value_.is_number()) {
        fail("expected a number");
    }
    // Every number of a scene ends up in a float.
    const double number = value_.get<double>();
    // 1e39 is a valid double but exceeds the largest float, about 3.4e38, and is refused here, so
    // later casts to float stay in range.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        fail("the number " + value_.dump() + " is beyond the range of a float");
    }
    return number;
}

double JsonNode::number(double minimum, double maximum) const {
    const double value = number();
    if (value < minimum || value > maximum) {
        fail("the number " + numberText(value) + " is outside [" + numberText(minimum) + ", " +
             numberText(maximum) + "]");
    }
    return value;
}

long long JsonNode::integer(long long minimum, long long maximum) const {
    if (!value_.is_number_integer()) {
        fail("expected an integer");
    }
    // An unsigned value above the maximum becomes maximum + 1 so that the test below refuses it.
    // Converted directly, 18446744073709551615 would turn into -1; with a maximum of 1024 it
    // becomes 1025. The maximum must therefore lie below the largest long long.
    const long long value = value_.is_number_unsigned() && value_.get<unsigned long long>() >
                                                               static_cast<unsigned long long>(maximum)
                                ? maximum + 1
                                : value_.get<long long>();
    if (value < minimum || value > maximum) {
        // Prints the JSON value, not `value`, which may be the substitute.
        fail("the integer " + value_.dump() + " is outside [" + std::to_string(minimum) + ", " +
             std::to_string(maximum) + "]");
    }
    return value;
}

std::string JsonNode::string() const {
    if (!value_.is_string()) {
        fail("expected a string");
    }
    return value_.get<std::string>();
}

std::string JsonNode::name() const {
    std::string text = string();
    if (text.empty()) {
        fail("expected a name, not an empty string");
    }
    return text;
}

miVector JsonNode::vector() const {
    if (!value_.is_array() || value_.size() != 3) {
        fail("expected a vector [x, y, z]");
    }
    // Going through elements() gives each component its own path, so a bad y is reported at index
    // 1.
    const std::vector<JsonNode> xyz = elements();
    return {static_cast<miScalar>(xyz[0].number()), static_cast<miScalar>(xyz[1].number()),
            static_cast<miScalar>(xyz[2].number())};
}

bool JsonNode::boolean(const char* key, bool otherwise) const {
    const auto member = find(key);
    return member ? member->boolean() : otherwise;
}

// The range applies to a member that is present; the default is returned unchecked.
double JsonNode::number(const char* key, double minimum, double maximum, double otherwise) const {
    const auto member = find(key);
    return member ? member->number(minimum, maximum) : otherwise;
}

long long JsonNode::integer(const char* key, long long minimum, long long maximum,
                            long long otherwise) const {
    const auto member = find(key);
    return member ? member->integer(minimum, maximum) : otherwise;
}

} // namespace vorn::scene
