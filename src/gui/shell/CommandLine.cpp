#include "gui/shell/CommandLine.h"

#include "core/update/ProductInfo.h"

#include <QCommandLineParser>

namespace tessaly {

CommandLineOutcome ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own single-dash options (-reverse, -style ...) must not read as
    // bundles of short options: "-reverse" would contain -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show the usage."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    // parse(), not process(): unknown options and stray arguments are no
    // error. The known ones are still recognised around them.
    parser.parse(arguments);

    CommandLineOutcome outcome;
    if (parser.isSet(help)) {
        outcome.exitNow = true;
        outcome.text = QStringLiteral("Usage: TessalyMain [--version] [--help]\n"
                                      "Starts the Tessaly window; other arguments are ignored.\n");
    } else if (parser.isSet(version)) {
        outcome.exitNow = true;
        outcome.text = QString::fromUtf8(ProductName) + u' ' + QString::fromUtf8(ProductVersion) + u'\n';
    }
    return outcome;
}

} // namespace tessaly
