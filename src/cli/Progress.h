#pragma once
// What tessaly-harvest tells the user while it runs, on standard error: on a
// terminal one status line redrawn in place; otherwise plain log lines; with
// --quiet only errors. Standard output stays free for the ads.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace tessaly::cli {

struct RunCounts {
    int pages = 0;           // listing pages handed to the site's parser
    int adsSeen = 0;         // ads that reached intake
    int rowsWritten = 0;     // lines written to the output in this run
    int alreadyThere = 0;    // ads left out because the output held them (--resume)
    int errors = 0;          // details pages that could not be fetched
    int unreadableDates = 0; // ads kept although no date could be read from them
};

// "listing page 2 | 15 ads seen | 14 rows written | 1 error | 0:12"
QString StatusLine(const RunCounts& counts, qint64 elapsedMs);
// "3 listing pages, 28 ads seen, 22 rows written, 1 error, 0:14"
QString SummaryText(const RunCounts& counts, qint64 elapsedMs);
// "0:07", "12:34", "1:02:03"
QString ElapsedText(qint64 elapsedMs);

class Progress {
public:
    enum class Mode { Terminal, Log, Quiet };

    // Terminal when the stream is a terminal, else Log; Quiet when asked.
    static Mode ModeFor(bool quiet, std::FILE* stream);

    Progress(Mode mode, std::FILE* stream);

    RunCounts& Counts() { return counts_; }
    Mode GetMode() const { return mode_; }

    void PageStarted(const QString& url);
    void AdSeen();
    void RowWritten();
    void AlreadyThere();
    void FetchFailed(const QString& url, const QString& reason);
    // Something the user should know about (not in quiet mode).
    void Note(const QString& text);
    // Always printed.
    void Error(const QString& text);
    // Redraws the terminal line (the elapsed time moves on).
    void Refresh();
    // A warning about the whole run, printed after the summary line.
    void WarnAtEnd(const QString& text);
    // The last lines: "<outcome>: <summary>", then each warning as
    // "warning: <text>" (not in quiet mode).
    void Finish(const QString& outcome);

private:
    void PrintLine(const QString& text);
    void ClearStatus();

    Mode mode_;
    std::FILE* stream_;
    RunCounts counts_;
    QElapsedTimer elapsed_;
    bool statusShown_ = false;
    QStringList warnings_;
};

} // namespace tessaly::cli
