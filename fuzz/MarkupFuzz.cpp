// The markup helpers on arbitrary text: the entity decoder against the
// code-by-code reference, and the shape of the other helpers' results.
#include "core/toolkit/MarkupHelpers.h"
#include "TextReference.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (tessaly::DecodeNumericEntities(text) != tessaly::reference::DecodeNumericEntities(text))
        __builtin_trap();
    if (tessaly::StripTags(text).find('<') != std::string::npos)
        __builtin_trap();
    const std::string plain = tessaly::HtmlToText(text);
    if (plain.size() > text.size())
        __builtin_trap();
    const std::string clean = tessaly::CleanWhitespace(text);
    if (clean.find_first_of("\t\n\r") != std::string::npos)
        __builtin_trap();
    tessaly::StringList pieces;
    tessaly::SplitByString(">", text, pieces);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? ">" : "") + pieces[i];
    if (joined != text)
        __builtin_trap();
    return 0;
}
