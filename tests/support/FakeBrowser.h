#pragma once
// A stand-in for the desktop's browser: while the object lives, $BROWSER
// names a script that records the arguments of every start in a file of
// its own (NUL-separated, so an argument may hold blanks or line breaks).

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

class FakeBrowser {
public:
    FakeBrowser()
    {
        if (qEnvironmentVariableIsSet("BROWSER"))
            saved_ = qgetenv("BROWSER");
        if (!dir_.isValid())
            return;
        const QByteArray starts = dir_.filePath("start").toUtf8();
        QFile script(dir_.filePath("browser"));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "f='" +
                     starts +
                     "'.$$\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$f.tmp\"\n"
                     "/bin/mv \"$f.tmp\" \"$f.args\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", script.fileName().toUtf8());
        valid_ = true;
    }
    ~FakeBrowser()
    {
        if (saved_)
            qputenv("BROWSER", *saved_);
        else
            qunsetenv("BROWSER");
    }
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    bool IsValid() const { return valid_; }

    using Args = std::vector<std::string>;

    // The argument lists of the starts recorded so far, sorted (the starts
    // are detached, their order is not known).
    std::vector<Args> Starts() const
    {
        std::vector<Args> starts;
        const QStringList files = QDir(dir_.path()).entryList({QStringLiteral("start.*.args")}, QDir::Files);
        for (const QString& name : files) {
            QFile file(dir_.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            Args args;
            QList<QByteArray> parts = file.readAll().split('\0');
            parts.removeLast(); // what follows the last terminator
            for (const QByteArray& part : parts)
                args.push_back(part.toStdString());
            starts.push_back(std::move(args));
        }
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    // Waits, processing events, until at least `count` starts are recorded
    // or 20 s have passed; gives the starts recorded by then.
    std::vector<Args> AwaitStarts(std::size_t count) const
    {
        QElapsedTimer clock;
        clock.start();
        while (Starts().size() < count && clock.elapsed() < 20000)
            QTest::qWait(20);
        return Starts();
    }

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> saved_;
    bool valid_ = false;
};

} // namespace tessaly::testing
