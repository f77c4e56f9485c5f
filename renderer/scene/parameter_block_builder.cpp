/*
 * Packs the JSON values of a shader's parameters into the byte block its declaration lays out.
 * buildParameterBlock starts from the declared defaults and has a BlockWriter overwrite the bytes
 * of each parameter given, recursing through structs and array elements. Array elements are
 * appended behind the fixed part, so the block grows while it is written. Connections to other
 * shader instances are not written but listed with their offset. The first fault stops the work
 * with its path in `error`, leaving the block partly filled.
 */
#include "parameter_block_builder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace vorn::scene {

namespace {

using host::ParameterDeclaration;
using host::ParameterType;
using Kind = ParameterType::Kind;
using nlohmann::json;

// A number a float holds without becoming infinite.
bool finiteFloat(const json& value) {
    // Compared as a double, because a conversion to float first would already have lost the value
    // that is too large.
    const double number = value.get<double>();
    return std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max();
}

std::string outsideFloats(const json& value) {
    return "the number " + value.dump() + " is beyond the range of a float";
}

// Holds references to the caller's block, resolver and error text, so it must not outlive the call
// that made it.
class BlockWriter {
  public:
    BlockWriter(ParameterBlock& block, const TagResolver& resolveTag, std::string& error)
        : block_(block), resolveTag_(resolveTag), error_(error) {}

    bool parameter(const ParameterDeclaration& declaration, const json& value, const std::string& path) {
        if (declaration.isArray) {
            return array(declaration, value, path);
        }
        return this->value(declaration.type, declaration.offset, value, path);
    }

  private:
    // Returns false for the caller to pass on; as the work ends there, `error` holds a single
    // message.
    bool fail(const std::string& path, const std::string& what) {
        error_ = path + ": " + what;
        return false;
    }

    // Takes an offset rather than a pointer because array() resizes the bytes, which may move
    // them. memcpy makes the write valid at any alignment.
    template <typename T> void store(size_t offset, T value) {
        std::memcpy(&block_.bytes[offset], &value, sizeof value);
    }

    bool numbers(const json& value, size_t minimum, size_t maximum, const std::string& path,
                 const char* what) {
        // Must run before floats(), which takes for granted that the elements are numbers; the &&
        // in value() keeps that order.
        if (!value.is_array() || value.size() < minimum || value.size() > maximum) {
            return fail(path, std::string("expected ") + what);
        }
        for (const auto& element : value) {
            if (!element.is_number()) {
                return fail(path, std::string("expected ") + what);
            }
        }
        return true;
    }

    bool floats(const json& value, size_t offset, size_t count, const std::string& path) {
        for (size_t i = 0; i < count; ++i) {
            if (i < value.size() && !finiteFloat(value[i])) {
                return fail(path + "/" + std::to_string(i), outsideFloats(value[i]));
            }
            // Elements the value lacks become 1. Just colours can lack one: [0.2, 0.4, 0.6] gets
            // an alpha of 1 at offset + 12.
            store(offset + 4 * i, i < value.size() ? value[i].get<float>() : 1.0f);
        }
        return true;
    }

    // An integer value that a 32-bit word holds.
    bool word(const json& value, const std::string& path, const char* what, miInteger& word) {
        // Unsigned values are tested as unsigned: read as long long, 18446744073709551615 would
        // come out as -1 and seem to fit.
        const bool fits = value.is_number_unsigned()
                              ? value.get<unsigned long long>() <= INT32_MAX
                              : value.get<long long>() >= INT32_MIN && value.get<long long>() <= INT32_MAX;
        if (!fits) {
            return fail(path, std::string("the ") + what + " " + value.dump() + " is outside [" +
                                  std::to_string(INT32_MIN) + ", " + std::to_string(INT32_MAX) + "]");
        }
        word = static_cast<miInteger>(value.get<long long>());
        return true;
    }

    bool value(const ParameterType& type, size_t offset, const json& value, const std::string& path) {
        // Tested before the type, so a parameter, field or array element of any kind can be
        // connected.
        if (value.is_object() && value.contains("connect")) {
            return connection(offset, value, path);
        }
        switch (type.kind) {
        case Kind::boolean:
            if (value.is_boolean()) {
                store<miBoolean>(offset, value.get<bool>() ? miTRUE : miFALSE);
                return true;
            }
            return booleanNumber(value, offset, path);
        case Kind::integer:
            return integer(value, offset, path);
        case Kind::scalar:
            if (!value.is_number()) {
                return fail(path, "expected a number");
            }
            if (!finiteFloat(value)) {
                return fail(path, outsideFloats(value));
            }
            store<miScalar>(offset, value.get<miScalar>());
            return true;
        case Kind::color:
            // Three or four numbers pass, but four floats are written in either case.
            return numbers(value, 3, 4, path, "a colour [r, g, b] or [r, g, b, a]") &&
                   floats(value, offset, 4, path);
        case Kind::vector:
            return numbers(value, 3, 3, path, "a vector [x, y, z]") && floats(value, offset, 3, path);
        case Kind::transform:
            return numbers(value, 16, 16, path, "a transform of 16 numbers") &&
                   floats(value, offset, 16, path);
        case Kind::tag:
            return tag(type, offset, value, path);
        case Kind::structure:
            return structure(type, offset, value, path);
        }
        return fail(path, "unsupported parameter type");
    }

    // A boolean given as an integer: any non-zero one is true.
    bool booleanNumber(const json& value, size_t offset, const std::string& path) {
        miInteger number = 0;
        if (!value.is_number_integer()) {
            return fail(path, "expected a boolean");
        }
        // The 32-bit range holds for booleans too: 2 is true, while 3000000000 is a fault.
        if (!word(value, path, "boolean", number)) {
            return false;
        }
        store<miBoolean>(offset, number != 0 ? miTRUE : miFALSE);
        return true;
    }

    bool integer(const json& value, size_t offset, const std::string& path) {
        miInteger number = 0;
        if (!value.is_number_integer()) {
            return fail(path, "expected an integer");
        }
        if (!word(value, path, "integer", number)) {
            return false;
        }
        store<miInteger>(offset, number);
        return true;
    }

    bool connection(size_t offset, const json& value, const std::string& path) {
        if (value.size() != 1 || !value["connect"].is_string()) {
            return fail(path, "expected {\"connect\": \"instance name\"}");
        }
        // The bytes at the offset keep what they held; the path is stored along with the name and
        // the offset.
        block_.connections.push_back({offset, value["connect"].get<std::string>(), path});
        return true;
    }

    bool tag(const ParameterType& type, size_t offset, const json& value, const std::string& path) {
        if (!value.is_string()) {
            return fail(path, "expected the name of a " + type.tagKind);
        }
        miTag resolved = 0;
        std::string what;
        // The resolver explains a failure in `what`, to which fail() adds the path.
        if (!resolveTag_(type.tagKind, value.get<std::string>(), resolved, what)) {
            return fail(path, what);
        }
        store(offset, resolved);
        return true;
    }

    bool structure(const ParameterType& type, size_t offset, const json& value, const std::string& path) {
        if (!value.is_object()) {
            return fail(path, "expected an object with the fields of the struct");
        }
        for (const auto& [name, fieldValue] : value.items()) {
            const ParameterType::Field* field = nullptr;
            for (const auto& candidate : type.fields) {
                // Keeps the pointer found so far when the names differ, so the loop ends with null
                // only if no field matches.
                field = candidate.name == name ? &candidate : field;
            }
            if (field == nullptr) {
                return fail(path + "/" + name, "the struct has no field \"" + name + "\"");
            }
            // Field offsets count from the start of their struct, so nested structs add up: a
            // field at 8 in a struct at 16 is written at 24. Fields not named keep their bytes,
            // which are the defaults in a parameter and zero in an array element.
            if (!this->value(field->type, offset + field->offset, fieldValue, path + "/" + name)) {
                return false;
            }
        }
        return true;
    }

    // The elements go after everything so far, placed so that element k lies at
    // storage + (first + k) x element size.
    bool array(const ParameterDeclaration& declaration, const json& value, const std::string& path) {
        if (!value.is_array()) {
            return fail(path, "expected an array");
        }
        const size_t elementSize = declaration.type.size;
        const size_t storage = declaration.offset + host::arrayStorageOffset;
        size_t start = block_.bytes.size();
        // Pads until the distance from storage is a multiple of the element size. With storage 8,
        // elements of 12 bytes and a block of 40, the distance 32 leaves 8 over, so 4 bytes are
        // added and start is 44. The outer remainder turns a padding of a whole element into 0.
        start += (elementSize - (start - storage) % elementSize) % elementSize;
        // Makes room for all elements at once, before the first is written, as store() does not
        // grow the block.
        block_.bytes.resize(start + elementSize * value.size(), 0);
        // The position is kept as an element index, not in bytes: in the example above (44 - 8) /
        // 12 is 3, so element 0 lies at 8 + 3 x 12.
        store<miInteger>(declaration.offset, static_cast<miInteger>((start - storage) / elementSize));
        store<miInteger>(declaration.offset + host::arrayCountOffset, static_cast<miInteger>(value.size()));
        for (size_t k = 0; k < value.size(); ++k) {
            if (!this->value(declaration.type, start + k * elementSize, value[k],
                             path + "/" + std::to_string(k))) {
                return false;
            }
        }
        return true;
    }

    ParameterBlock& block_;
    const TagResolver& resolveTag_;
    std::string& error_;
};

} // namespace

bool buildParameterBlock(const host::ShaderDeclaration& declaration, const json& values,
                         const std::string& path, const TagResolver& resolveTag, ParameterBlock& block,
                         std::string& error) {
    // Parameters the scene leaves out keep these bytes; where the defaults are shorter than the
    // block, the rest is zero.
    block.bytes = declaration.defaults;
    block.bytes.resize(declaration.blockSize, 0);
    // A block used before would otherwise keep connections into its old contents.
    block.connections.clear();
    if (!values.is_object()) {
        error = path + ": expected an object of parameter values";
        return false;
    }
    BlockWriter writer(block, resolveTag, error);
    // nlohmann::json keeps the keys of an object sorted, so arrays are appended in the order of
    // their names, not in that of the scene file.
    for (const auto& [name, value] : values.items()) {
        const ParameterDeclaration* parameter = declaration.find(name);
        if (parameter == nullptr) {
            error = path + "/" + name + ": shader " + declaration.name + " has no parameter \"" + name + "\"";
            return false;
        }
        if (!writer.parameter(*parameter, value, path + "/" + name)) {
            return false;
        }
    }
    return true;
}

} // namespace vorn::scene
