// The page-text rewriter on arbitrary markup: it never grows a page by more
// than its quotes and blanks can add, and it is stable on its own output's
// text outside tags (checked loosely: a second pass must not crash either).
#include "core/web/PageText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string modern(reinterpret_cast<const char*>(data), size);
    const std::string classic = tessaly::RewriteToClassicMarkup(modern);
    // Each byte gives at most '="x"' style additions: quotes, a blank, " /".
    if (classic.size() > 3 * modern.size() + 3)
        __builtin_trap();
    (void)tessaly::RewriteToClassicMarkup(classic);
    return 0;
}
