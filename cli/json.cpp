#include "json.h"

#include <cstdio>

#include "utf8.h"

namespace splicora::cli {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if (const size_t len = analysis::wellFormedLength(s, i)) {
                out.append(s, i, len);
                i += len;
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\udc%02x", c);
                out += buf;
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out + "\"";
}

void JsonObject::key(std::string_view k) {
    // A comma goes before every member except the first. A key added twice is written twice.
    if (!m_body.empty()) m_body += ",";
    m_body += jsonString(k) + ":";
}

JsonObject& JsonObject::add(std::string_view k, std::string_view value) {
    key(k);
    m_body += jsonString(value);
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, bool value) {
    key(k);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, int64_t value) {
    key(k);
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::addNull(std::string_view k) {
    key(k);
    m_body += "null";
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, const std::vector<int32_t>& values) {
    key(k);
    m_body += "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) m_body += ",";
        m_body += std::to_string(values[i]);
    }
    m_body += "]";
    return *this;
}

}  // namespace splicora::cli
