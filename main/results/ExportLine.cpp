#include "ExportLine.h"

#include "MarkupHelpers.h"

namespace tessaly {

std::string ExportLine(const ExportFields& fields)
{
    // Free-text fields are cleaned and trimmed. The others are written as
    // found, blanks included; only a double quote, which would end the field
    // early and shift every later column (Kijiji date texts can hold tags with
    // quoted attributes), is replaced like in the free-text fields.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        line += i < 4 ? SanitizeCsvField(fields[i]) : ReplaceAll(fields[i], "\"", "\xC2\xA8");
        line += '"';
    }
    return line;
}

} // namespace tessaly
