// Escaping and cutting of outside text for messages: one pass over at most
// `limit` bytes, so the cost does not depend on how long the text is.
#include "files/PrintableText.h"

std::string printableExcerpt(std::string_view text, size_t limit) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    const std::string_view shown = text.substr(0, limit);
    std::string result;
    result.reserve(shown.size() + 24);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            result.push_back('\\');
            result.push_back(c);
        } else if (byte >= 0x20 && byte < 0x7f) {
            result.push_back(c);
        } else {
            result += "\\x";
            result.push_back(hexDigits[byte >> 4]);
            result.push_back(hexDigits[byte & 0xF]);
        }
    }
    if (text.size() > shown.size()) {
        result += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return result;
}

std::string quotedPath(std::string_view path) {
    std::string quoted(1, '"');
    quoted.append(printableExcerpt(path, printablePathBytes)).push_back('"');
    return quoted;
}
