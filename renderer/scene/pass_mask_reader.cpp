/*
 * Turns an item's choice of frame buffers into a string of hex digits, four frame buffers to a
 * digit. readPassMask picks the source: a list of names goes to maskOfFrameBuffers, which has
 * addFrameBuffer set the bits name by name, while ready-made digits go to hexMask, which checks
 * their characters and returns them unchanged.
 */
#include "pass_mask_reader.h"

namespace vorn::scene {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string hexMask(const JsonNode& node) {
    const std::string mask = node.string();
    for (char c : mask) {
        if (!isHexDigit(c)) {
            node.fail("a pass mask holds hex digits only, not '" + std::string(1, c) + "'");
        }
    }
    return mask;
}

// Every record of a named frame buffer (passes may share one) sets its bit.
void addFrameBuffer(const JsonNode& name, const std::vector<std::string>& frameBuffers,
                    std::vector<unsigned>& digits) {
    bool found = false;
    for (size_t p = 0; p < frameBuffers.size(); ++p) {
        if (frameBuffers[p] == name.string()) {
            // The sixth frame buffer (p = 5) sets bit 1 of digits[1], so in a list of six it alone
            // gives "02".
            digits[p / 4] |= 1u << (p % 4);
            found = true;
        }
    }
    if (!found) {
        name.fail("\"" + name.string() + "\" is no frame buffer of the camera's frameBuffers list");
    }
}

std::string maskOfFrameBuffers(const JsonNode& node, const std::vector<std::string>& frameBuffers) {
    // Rounded up to whole digits: five frame buffers take two. The size follows the camera's list
    // and not the names given, so an empty name list still yields its zeros.
    std::vector<unsigned> digits((frameBuffers.size() + 3) / 4, 0);
    for (const JsonNode& name : node.elements()) {
        addFrameBuffer(name, frameBuffers, digits);
    }
    std::string mask;
    for (unsigned digit : digits) {
        mask += "0123456789ABCDEF"[digit];
    }
    // An empty list contributes to no pass, which an empty string would not say.
    return mask.empty() ? "0" : mask;
}

} // namespace

std::string readPassMask(const JsonNode& node, const std::vector<std::string>& frameBuffers) {
    const auto names = node.find("passes");
    const auto hex = node.find("passMask");
    if (names && hex) {
        hex->fail("give the pass mask by \"passes\" or by \"passMask\", not both");
    }
    if (names) {
        return maskOfFrameBuffers(*names, frameBuffers);
    }
    return hex ? hexMask(*hex) : std::string();
}

} // namespace vorn::scene
