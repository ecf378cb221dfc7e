#pragma once
// "Export Results" with its save-file dialog, over the export writers.

#include "core/host/WindowHost.h"
#include "core/results/ExportWriter.h"
#include "core/results/ResultsModel.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tessaly {

// Turns a "description|pattern|description|pattern" filter into Qt's name
// filters (the descriptions, which carry their patterns in parentheses).
QStringList ConvertDialogFilter(const QString& filter);

// The save dialog's filter as the window designer wrote it.
extern const char* const kExportDialogFilter;

// The file an answer of the save dialog names: with the workbook filter
// chosen, a name without ".xlsx" gets it; otherwise the name as typed.
QString ExportFileName(const QString& chosen, const QString& nameFilter);

// Asks for a file (title "Save file", CSV filter first, then the workbook
// one), writes every row to it (a workbook when the name ends in ".xlsx",
// XlsxWriter.h; CSV otherwise) and sets the exported count through `setExported`; a write failure is shown
// with `messages`, naming the file and the reason. `chooseFile` replaces the
// dialog (tests answer it); it returns an empty path on cancel.
void ExportResults(QWidget* parent, const ResultsModel& model, IMessageBox& messages,
                   const std::function<void(const QString&)>& setExported,
                   const std::function<QString(QWidget*)>& chooseFile = {});

} // namespace tessaly
