// The site definition loader on arbitrary bytes: every file is either a
// definition or refused with a problem, and whatever selector text reaches
// the selector parser is compiled or refused, never a crash.
#include "core/html/CssSelector.h"
#include "core/sites/SiteDefinition.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const tessaly::DefinitionLoad load = tessaly::ParseSiteDefinition(bytes, "fuzz.json", {"craigslist"});
    if (load.definition.has_value() == load.problem.has_value())
        std::abort(); // exactly one of the two
    std::string problem;
    const auto selector = tessaly::CssSelector::Compile(std::string(bytes.constData(), bytes.size()), &problem);
    if (!selector && problem.empty())
        std::abort(); // a refusal always says why
    return 0;
}
