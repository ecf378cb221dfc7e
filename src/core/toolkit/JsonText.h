#pragma once
// JSON text written by hand where a document's layout matters (one object
// per line, keys in a chosen order), and Qt's JSON writer would not keep it.

#include <string>
#include <string_view>

namespace tessaly {

// Appends `text` (UTF-8) as a JSON string: quoted, with quotes, backslashes
// and control characters escaped, everything else as UTF-8. A stray byte
// that is no UTF-8 becomes U+FFFD, so the result is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

// The same, as a string of its own.
std::string JsonString(std::string_view text);

} // namespace tessaly
