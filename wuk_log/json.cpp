/*
 * Builds JSON as plain strings: quote and number make single values, while array and object join
 * texts that must already be valid JSON, with only the member keys quoted here.
 */
#include "json.h"

#include <cstdio>

namespace json {

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string number(double value, bool known) {
    if (!known) return "null";
    char text[40];
    // Enough digits to read back the same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

std::string object(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + quote(members[i].first) + ":" + members[i].second;
    return out + "}";
}

}  // namespace json
