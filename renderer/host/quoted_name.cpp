/*
 * Both functions send text byte by byte through appendPrintable, so a control character looks the
 * same quoted or not. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact.
 */
#include "quoted_name.h"

#include <cstdio>

namespace vorn::host {

namespace {

void appendPrintable(std::string& text, unsigned char c) {
    switch (c) {
    case '\n':
        text += "\\n";
        return;
    case '\t':
        text += "\\t";
        return;
    case '\r':
        text += "\\r";
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7f) {
        // Room for the backslash, the x, two digits and the terminating null: 0x1b becomes \x1b.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += hex;
        return;
    }
    text += static_cast<char>(c);
}

} // namespace

std::string quotedName(const std::string& name) {
    std::string text = "\"";
    for (const char c : name) {
        // The backslash goes in first and the character itself follows from appendPrintable.
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        appendPrintable(text, static_cast<unsigned char>(c));
    }
    return text + "\"";
}

std::string printable(const std::string& text) {
    std::string safe;
    for (const char c : text) {
        appendPrintable(safe, static_cast<unsigned char>(c));
    }
    return safe;
}

} // namespace vorn::host
