/*
 * Runs the "Export Results" command: a save dialog built from a pipe-separated filter string picks
 * the file, and the final name's extension picks the workbook or CSV writer. ConvertDialogFilter
 * and ExportFileName turn the filter and the dialog's answer into what Qt and the writers take. A
 * failed write goes to a warning box; a successful one goes to the setExported callback.
 */
#include "gui/results/ResultsExport.h"

#include "core/results/XlsxWriter.h"

#include <QDir>
#include <QFileDialog>

namespace tessaly {

const char* const kExportDialogFilter =
    "Comma delimitted files(*.csv)|*.csv|Excel Workbook (*.xlsx)|*.xlsx|All files(*.*)|*.*";

namespace {

QString AskExportFile(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Save file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ConvertDialogFilter(QString::fromLatin1(kExportDialogFilter));
    dialog.setNameFilters(filters);
    // Preselecting the first filter makes CSV the dialog's default type.
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // For example, "out" with "Excel Workbook (*.xlsx)" selected becomes "out.xlsx".
    return ExportFileName(dialog.selectedFiles().first(), dialog.selectedNameFilter());
}

} // namespace

QString ExportFileName(const QString& chosen, const QString& nameFilter)
{
    // Only the workbook filter adds a suffix; with the CSV or "All files" filter, "out" stays
    // "out" and is written as CSV.
    if (nameFilter.contains(QLatin1String("*.xlsx")) && !IsXlsxPath(chosen))
        return chosen + QStringLiteral(".xlsx");
    return chosen;
}

QStringList ConvertDialogFilter(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Even entries are descriptions and odd ones patterns, so "A (*.a)|*.a|B|*.b" gives "A (*.a)"
    // and "B"; an empty description, such as one after a trailing "|", is skipped.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            out << parts[i];
    }
    return out;
}

void ExportResults(QWidget* parent, const ResultsModel& model, IMessageBox& messages,
                   const std::function<void(const QString&)>& setExported,
                   const std::function<QString(QWidget*)>& chooseFile)
{
    const QString path = chooseFile ? chooseFile(parent) : AskExportFile(parent);
    if (path.isEmpty())
        return;
    QString reason;
    // The writer follows the final path's extension, not the filter that was chosen.
    const bool written = IsXlsxPath(path) ? WriteXlsxFile(path, model, &reason) : WriteExportFile(path, model, &reason);
    if (!written) {
        messages.Show(
            QStringLiteral("The results could not be exported to %1: %2").arg(QDir::toNativeSeparators(path), reason),
            IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    // Only a successful write reports the count, and only when a callback was given.
    if (setExported)
        setExported(ExportedText(model.Count()));
}

} // namespace tessaly
