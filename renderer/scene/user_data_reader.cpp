/*
 * Packs each JSON block into a run of 32-bit words: the magic first, then the data in file order.
 * Whether a number is stored as an integer or as float bits depends on how it is written in the
 * JSON.
 */
#include "user_data_reader.h"

#include <cstring>

namespace vorn::scene {

namespace {

// The four characters as one word, the first in the highest byte ("Vorn" = 0x566F726E).
uint32_t magicWord(const JsonNode& node) {
    const std::string magic = node.string();
    // Counts bytes, so a character that takes several bytes in UTF-8 uses up several of the four.
    if (magic.size() != 4) {
        node.fail("a magic is four characters, not \"" + magic + "\"");
    }
    uint32_t word = 0;
    for (char c : magic) {
        // The cast keeps a byte above 0x7F from being sign-extended over the bytes already packed.
        word = (word << 8) | static_cast<unsigned char>(c);
    }
    return word;
}

// Integers as 32-bit integers, other numbers as floats.
uint32_t dataWord(const JsonNode& node) {
    if (node.value().is_number_integer()) {
        // The range spans signed and unsigned 32-bit values; -1 and 4294967295 both become
        // 0xFFFFFFFF.
        return static_cast<uint32_t>(node.integer(-0x80000000LL, 0xffffffffLL));
    }
    const auto value = static_cast<float>(node.number());
    uint32_t word = 0;
    // Copies the bits rather than the value: 1.0 becomes 0x3F800000, while the integer 1 stays 1.
    std::memcpy(&word, &value, sizeof word);
    return word;
}

UserDataBlock readBlock(const JsonNode& node) {
    node.allowOnly({"magic", "words"});
    UserDataBlock block{magicWord(node.require("magic"))};
    if (const auto words = node.find("words")) {
        for (const JsonNode& word : words->elements()) {
            block.push_back(dataWord(word));
        }
    }
    return block;
}

} // namespace

std::vector<UserDataBlock> readUserData(const std::optional<JsonNode>& node) {
    std::vector<UserDataBlock> blocks;
    if (node) {
        for (const JsonNode& element : node->elements()) {
            blocks.push_back(readBlock(element));
        }
    }
    return blocks;
}

} // namespace vorn::scene
