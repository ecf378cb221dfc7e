/*
 * Builds a quoted JSON string by escaping the UTF-8 bytes one at a time; JsonString wraps
 * AppendJsonString for callers who want a fresh string.
 */
#include "core/toolkit/JsonText.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace tessaly {

void AppendJsonString(std::string& out, std::string_view text)
{
    // Through QString so that a stray byte becomes U+FFFD, not invalid JSON.
    const QByteArray utf8 = QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                // Bytes of 0x80 and above are copied as they are, so non-ASCII characters stay
                // unescaped UTF-8.
                out += ch;
            }
        }
    }
    out += '"';
}

std::string JsonString(std::string_view text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

} // namespace tessaly
