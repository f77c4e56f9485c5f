// A JSON value together with its path in the scene file, with typed access
// that throws a SceneError naming the path when the value is missing, of the
// wrong type or out of range.
#pragma once

#include "scene_error.h"
#include "vorn/mi_types.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::scene {

class JsonNode {
  public:
    JsonNode(const nlohmann::json& value, std::string path) : value_(value), path_(std::move(path)) {}

    const nlohmann::json& value() const { return value_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& what) const {
        throw SceneError(path_.empty() ? "/" : path_, what);
    }

    // Object members. `require` fails for a missing key; `allowOnly` for any key not listed.
    bool has(const char* key) const;
    JsonNode require(const char* key) const;
    std::optional<JsonNode> find(const char* key) const;
    void allowOnly(std::initializer_list<const char*> keys) const;

    // Array elements (the value must be an array).
    std::vector<JsonNode> elements() const;

    bool boolean() const;
    // A number a float holds.
    double number() const;
    // A number within [minimum, maximum].
    double number(double minimum, double maximum) const;
    long long integer(long long minimum, long long maximum) const;
    std::string string() const;
    // A non-empty string.
    std::string name() const;
    miVector vector() const;

    // The member's value, or the default when the key is missing.
    bool boolean(const char* key, bool otherwise) const;
    double number(const char* key, double minimum, double maximum, double otherwise) const;
    long long integer(const char* key, long long minimum, long long maximum, long long otherwise) const;

  private:
    void expectObject() const;

    const nlohmann::json& value_;
    std::string path_;
};

} // namespace vorn::scene
