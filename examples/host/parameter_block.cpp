/*
 * Turns a shader's declared defaults into raw bytes when the block is built, then lets the host
 * copy its own values over them. Both paths check the byte range against the declared block size
 * before they touch the shared storage. A bad default does not stop construction; it leaves a
 * message that valid() reports, so a caller asks valid() after constructing.
 */
#include "parameter_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers a default of a plain type holds; 0 for the types that take none.
size_t numberCount(const std::string& type) {
    if (type == "boolean" || type == "integer" || type == "scalar") {
        return 1;
    }
    if (type == "vector") {
        return 3;
    }
    if (type == "color") {
        return 4;
    }
    return type == "transform" ? 16 : 0;
}

template <typename T> void store(T value, unsigned char* bytes) {
    std::memcpy(bytes, &value, sizeof value);
}

// One 4-byte word of a default: a boolean, an integer or a float.
bool defaultWord(const std::string& type, const std::string& word, unsigned char* bytes) {
    if (type == "boolean" && (word == "true" || word == "false")) {
        store<int32_t>(word == "true" ? 1 : 0, bytes);
        return true;
    }
    const char* text = word.c_str();
    char* end = nullptr;
    if (type == "boolean" || type == "integer") {
        store(static_cast<int32_t>(std::strtol(text, &end, 10)), bytes);
    } else {
        store(std::strtof(text, &end), bytes);
    }
    // At least one character must convert and none may be left over: "12" passes, while "12x" and
    // an empty word fail, although their bytes are already written.
    return end != text && *end == '\0';
}

} // namespace

// The byte size is rounded up to whole doubles: 20 bytes give (20 + 7) / 8 = 3 doubles. `declared`
// is kept by reference, so it must outlive the block.
ParameterBlock::ParameterBlock(const DeclaredShader& declared)
    : declared_(declared), storage_((declared.blockSize + sizeof(double) - 1) / sizeof(double)) {
    for (const DeclaredParameter& parameter : declared.parameters) {
        if (!parameter.defaultWords.empty() && !writeDefault(parameter) && badDefault_.empty()) {
            badDefault_ =
                declared.name + "." + parameter.name + " has a default that is no " + parameter.type;
        }
    }
}

bool ParameterBlock::valid(std::string& error) const {
    error = badDefault_;
    return badDefault_.empty();
}

bool ParameterBlock::fits(const DeclaredParameter& parameter, size_t size) const {
    // Testing the offset first keeps the subtraction from wrapping. Offset 12 in a block of 16
    // leaves 4 bytes, so a size of 4 fits and 8 does not.
    return parameter.offset <= declared_.blockSize && size <= declared_.blockSize - parameter.offset;
}

bool ParameterBlock::writeDefault(const DeclaredParameter& parameter) {
    const size_t count = numberCount(parameter.type);
    if (count == 0 || parameter.defaultWords.size() != count || !fits(parameter, 4 * count)) {
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(storage_.data()) + parameter.offset;
    for (size_t i = 0; i < count; ++i) {
        if (!defaultWord(parameter.type, parameter.defaultWords[i], bytes + 4 * i)) {
            return false;
        }
    }
    return true;
}

bool ParameterBlock::set(const std::string& name, const std::string& type, const void* value, size_t size) {
    const DeclaredParameter* parameter = declared_.find(name);
    if (parameter == nullptr || parameter->type != type || !fits(*parameter, size)) {
        return false;
    }
    std::memcpy(reinterpret_cast<unsigned char*>(storage_.data()) + parameter->offset, value, size);
    return true;
}
