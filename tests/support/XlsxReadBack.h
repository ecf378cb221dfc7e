#pragma once
// A workbook read back by an independent reader: Debian's python3-openpyxl,
// run through tests/support/read_xlsx.py, which prints the sheet as JSON.
// Without a Python that has openpyxl the read fails with a message saying
// so: a test that needs it then fails, never passes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaly::testing {

struct XlsxReadBack {
    bool ok = false;
    QString error;
    QJsonObject sheet; // sheets, freeze, autofilter, widths, rows
    QJsonArray Rows() const { return sheet.value(QStringLiteral("rows")).toArray(); }
};

// The first Python 3 with openpyxl: $TESSALY_PYTHON, Debian's, then the
// one on PATH (which may be another installation without it).
inline QString PythonWithOpenpyxl()
{
    QStringList candidates;
    if (!qEnvironmentVariableIsEmpty("TESSALY_PYTHON"))
        candidates << qEnvironmentVariable("TESSALY_PYTHON");
    candidates << QStringLiteral("/usr/bin/python3") << QStringLiteral("python3");
    for (const QString& python : candidates) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

inline XlsxReadBack ReadXlsxBack(const QString& path)
{
    XlsxReadBack result;
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty()) {
        result.error = QStringLiteral("no python3 with openpyxl found (install Debian's python3-openpyxl, or name "
                                      "an interpreter in TESSALY_PYTHON): the workbook cannot be read back");
        return result;
    }
    const QString script = qEnvironmentVariable("TESSALY_SOURCE_DIR") + QStringLiteral("/tests/support/read_xlsx.py");
    QProcess reader;
    reader.start(python, {script, path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        result.error =
            QStringLiteral("%1 %2 failed: %3").arg(python, script, QString::fromUtf8(reader.readAllStandardError()));
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parseError);
    if (!doc.isObject()) {
        result.error = QStringLiteral("the reader's output is not JSON: %1").arg(parseError.errorString());
        return result;
    }
    result.sheet = doc.object();
    result.ok = true;
    return result;
}

} // namespace tessaly::testing
