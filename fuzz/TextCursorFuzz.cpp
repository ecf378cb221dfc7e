// The page cursor's remembered search answers against fresh searches: the
// input is a text, a NUL byte, then a program of cursor operations.
#include "core/toolkit/MarkupHelpers.h"
#include "TextReference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The walks' markers, a few spellings, and short ones that occur everywhere.
const char* const kMarkers[] = {
    "<A href=\"", "\">", "\"", "<H3>", "href=\"", "http://", ".backpage.com", ".backpage.org", "/\"", "<DIV class=cat>",
    "<",          ">",   "a",  "H",    "aab",     "",        "</TABLE>",      "<DIV class=\"s"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The text is everything before the first NUL; with no NUL the whole input is text and the
    // program is empty.
    const std::size_t split = input.find('\0');
    const std::string text(input.substr(0, split));
    const std::string_view program = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    tessaly::TextCursor cursor(text);
    tessaly::reference::NaiveCursor naive{text};
    constexpr std::size_t kCount = std::size(kMarkers);
    // Each operation takes two bytes, an opcode and an argument; an odd trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < program.size(); i += 2) {
        const unsigned op = static_cast<unsigned char>(program[i]);
        const unsigned arg = static_cast<unsigned char>(program[i + 1]);
        // The argument picks two markers from the 18 entries as two base-18 digits, e.g. arg 40
        // gives a = kMarkers[4] ("href=\"") and b = kMarkers[40 / 18 = 2] ("\"").
        const std::string a = kMarkers[arg % kCount];
        const std::string b = kMarkers[(arg / kCount) % kCount];
        switch (op % 5) {
        case 0:
            if (tessaly::ExtractBetween(cursor, a, b) != naive.ExtractBetween(a, b))
                __builtin_trap();
            break;
        case 1:
            if (cursor.Find(a) != naive.FindFrom(0, a, false))
                __builtin_trap();
            break;
        case 2:
            // The start offset comes from the opcode's upper part, so it ranges over 0 to 15, and
            // the argument's low bit chooses the flag.
            if (cursor.FindFrom(op / 5 % 16, a, arg & 1) != naive.FindFrom(op / 5 % 16, a, arg & 1))
                __builtin_trap();
            break;
        case 3:
            cursor.Advance(arg % 8);
            naive.Advance(arg % 8);
            break;
        default: {
            // Copies the cursor and assigns the copy back, so later comparisons run on a cursor
            // that went through both copy and assignment.
            tessaly::TextCursor copy = cursor;
            cursor = copy;
            break;
        }
        }
        // After every operation the cursor's remaining text must equal the naive cursor's.
        if (cursor.Rest() != naive.rest)
            __builtin_trap();
    }
    return 0;
}
