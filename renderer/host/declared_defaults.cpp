/*
 * Turns the words of a default into parameter bytes. parseDefault compares the word count with
 * what the type needs, then converts word by word through wordValue, which picks the parser for
 * the kind. The parsers accept a word only if it is consumed whole.
 */
#include "declared_defaults.h"

#include "vorn/mi_types.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vorn::host {

namespace {

using Kind = ParameterType::Kind;

bool integerWord(const std::string& word, miInteger& value) {
    // strtoll sets errno on overflow but does not reset it on success, so a stale value would
    // reject a good word.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(word.c_str(), &end, 10);
    // An empty word leaves `end` at the start and "12x" leaves it at the x; both fail. The
    // explicit range test is needed because long long is wider than miInteger: 3000000000 parses
    // but does not fit.
    if (errno != 0 || end == word.c_str() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
        return false;
    }
    value = static_cast<miInteger>(number);
    return true;
}

bool scalarWord(const std::string& word, miScalar& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // strtof also reads "inf" and "nan", which isfinite turns away; a number too large for a
    // float, such as 1e60, is caught by errno.
    return errno == 0 && end != word.c_str() && *end == '\0' && std::isfinite(value);
}

bool booleanWord(const std::string& word, miBoolean& value) {
    if (word == "true" || word == "1") {
        value = miTRUE;
        return true;
    }
    if (word == "false" || word == "0") {
        value = miFALSE;
        return true;
    }
    return false;
}

size_t numberCount(Kind kind) {
    switch (kind) {
    case Kind::color:
        return 4;
    case Kind::vector:
        return 3;
    case Kind::transform:
        return 16;
    default:
        return 1;
    }
}

const char* expected(Kind kind) {
    switch (kind) {
    case Kind::boolean:
        return "true or false";
    case Kind::integer:
        return "one integer";
    case Kind::scalar:
        return "one number";
    case Kind::color:
        return "4 numbers (r g b a)";
    case Kind::vector:
        return "3 numbers (x y z)";
    default:
        return "16 numbers";
    }
}

template <typename T> bool put(bool parsed, const T& value, unsigned char* bytes) {
    if (parsed) {
        // Copied with memcpy because `bytes` is a raw buffer with no promised alignment; a failed
        // word leaves its slot untouched.
        std::memcpy(bytes, &value, sizeof value);
    }
    return parsed;
}

bool wordValue(Kind kind, const std::string& word, unsigned char* bytes) {
    if (kind == Kind::boolean) {
        miBoolean value = miFALSE;
        return put(booleanWord(word, value), value, bytes);
    }
    if (kind == Kind::integer) {
        miInteger value = 0;
        return put(integerWord(word, value), value, bytes);
    }
    // The remaining kinds are made of scalars, so one word is one component of a color, vector or
    // transform.
    miScalar value = 0.0f;
    return put(scalarWord(word, value), value, bytes);
}

} // namespace

bool parseDefault(const ParameterType& type, const std::vector<std::string>& words, unsigned char* bytes,
                  std::string& error) {
    if (type.kind == Kind::tag || type.kind == Kind::structure) {
        error = "a parameter of this type takes no default";
        return false;
    }
    const size_t count = numberCount(type.kind);
    bool valid = words.size() == count;
    for (size_t i = 0; valid && i < count; ++i) {
        // Each value takes 4 bytes, so the color "1 0.5 0 1" fills offsets 0, 4, 8 and 12. A bad
        // word stops the loop with earlier ones already written: after a failure `bytes` may be
        // partly filled.
        valid = wordValue(type.kind, words[i], bytes + 4 * i);
    }
    if (!valid) {
        error = std::string("the default must be ") + expected(type.kind);
    }
    return valid;
}

} // namespace vorn::host
