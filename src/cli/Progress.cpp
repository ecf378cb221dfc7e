/*
 * Formats a run's counts as a status line and a summary line and writes them to a stdio stream
 * according to the mode. Each event method bumps a counter in counts_, may print a line through
 * PrintLine, then calls Refresh, which in Terminal mode redraws one status line in place.
 * PrintLine erases that status line first, so messages always start on a clean line and the status
 * comes back after them. Warnings collected by WarnAtEnd are printed only by Finish, after the
 * summary.
 */
#include "cli/Progress.h"

#include <QStringList>

#include <unistd.h>

namespace tessaly::cli {

namespace {

const char kPrefix[] = "tessaly-harvest: ";

QString Counted(int n, const char* one, const char* many)
{
    // Only exactly 1 takes the singular: "0 errors", "1 error", "2 errors".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString CountsText(const RunCounts& c, const QString& separator)
{
    QStringList parts{Counted(c.adsSeen, "ad seen", "ads seen"), Counted(c.rowsWritten, "row written", "rows written")};
    // Resumed and unreadable-date counts appear only when positive; the error count always
    // appears, even at 0.
    if (c.alreadyThere > 0)
        parts << QStringLiteral("%1 already in the output").arg(c.alreadyThere);
    parts << Counted(c.errors, "error", "errors");
    if (c.unreadableDates > 0)
        parts << QStringLiteral("%1 kept with an unreadable date").arg(c.unreadableDates);
    return parts.join(separator);
}

} // namespace

QString ElapsedText(qint64 elapsedMs)
{
    // Seconds are truncated. For example, 3723000 ms gives s=3723, so "1:02:03"; 754000 ms gives
    // "12:34"; 7000 ms gives "0:07". Minutes are unpadded below an hour.
    const qint64 s = elapsedMs / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString StatusLine(const RunCounts& counts, qint64 elapsedMs)
{
    const QString sep = QStringLiteral(" | ");
    const QString page = counts.pages == 0 ? QStringLiteral("waiting for the first listing page")
                                           : QStringLiteral("listing page %1").arg(counts.pages);
    return page + sep + CountsText(counts, sep) + sep + ElapsedText(elapsedMs);
}

QString SummaryText(const RunCounts& counts, qint64 elapsedMs)
{
    const QString sep = QStringLiteral(", ");
    return Counted(counts.pages, "listing page", "listing pages") + sep + CountsText(counts, sep) + sep +
           ElapsedText(elapsedMs);
}

Progress::Mode Progress::ModeFor(bool quiet, std::FILE* stream)
{
    if (quiet)
        return Mode::Quiet;
    // A stream redirected to a file or pipe gets plain log lines instead of a redrawn status.
    return ::isatty(::fileno(stream)) ? Mode::Terminal : Mode::Log;
}

Progress::Progress(Mode mode, std::FILE* stream) : mode_(mode), stream_(stream)
{
    elapsed_.start();
}

void Progress::PrintLine(const QString& text)
{
    ClearStatus();
    std::fputs(kPrefix, stream_);
    std::fputs(text.toLocal8Bit().constData(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

void Progress::ClearStatus()
{
    if (!statusShown_)
        return;
    // Back to the line's start and erase it, so a message does not mix
    // with the status line.
    std::fputs("\r\x1b[K", stream_);
    statusShown_ = false;
}

void Progress::Refresh()
{
    // In Log and Quiet modes no status line is ever drawn, so statusShown_ stays false and
    // ClearStatus does nothing.
    if (mode_ != Mode::Terminal)
        return;
    std::fputs("\r\x1b[K", stream_);
    std::fputs(StatusLine(counts_, elapsed_.elapsed()).toLocal8Bit().constData(), stream_);
    std::fflush(stream_);
    statusShown_ = true;
}

void Progress::PageStarted(const QString& url)
{
    ++counts_.pages;
    // Only Log mode prints each page's URL; on a terminal the status line shows the page number
    // instead.
    if (mode_ == Mode::Log)
        PrintLine(QStringLiteral("listing page %1: %2").arg(counts_.pages).arg(url));
    Refresh();
}

void Progress::AdSeen()
{
    ++counts_.adsSeen;
    Refresh();
}

void Progress::RowWritten()
{
    ++counts_.rowsWritten;
    Refresh();
}

void Progress::AlreadyThere()
{
    ++counts_.alreadyThere;
    Refresh();
}

void Progress::FetchFailed(const QString& url, const QString& reason)
{
    ++counts_.errors;
    // Unlike Note, a failed fetch is printed in every mode, Quiet included.
    PrintLine(QStringLiteral("error: %1: %2").arg(url, reason));
    Refresh();
}

void Progress::Note(const QString& text)
{
    if (mode_ == Mode::Quiet)
        return;
    PrintLine(text);
    Refresh();
}

void Progress::Error(const QString& text)
{
    PrintLine(QStringLiteral("error: ") + text);
    Refresh();
}

void Progress::Finish(const QString& outcome)
{
    ClearStatus();
    // In Quiet mode neither the summary nor the collected warnings are printed. No Refresh
    // follows, so the status line stays erased after the last lines.
    if (mode_ == Mode::Quiet)
        return;
    PrintLine(outcome + QStringLiteral(": ") + SummaryText(counts_, elapsed_.elapsed()));
    for (const QString& warning : warnings_)
        PrintLine(QStringLiteral("warning: ") + warning);
}

void Progress::WarnAtEnd(const QString& text)
{
    warnings_ << text;
}

} // namespace tessaly::cli
