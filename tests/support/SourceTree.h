#pragma once
// Files of the source tree (sample pages, saved pages, shipped
// definitions) as the tests read them: CTest hands every test the tree's
// place in TESSALY_SOURCE_DIR.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace tessaly::testing {

inline QString SourceFile(const QString& relative)
{
    return qEnvironmentVariable("TESSALY_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// The whole file; a file that cannot be read fails the test.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace tessaly::testing
