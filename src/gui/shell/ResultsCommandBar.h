#pragma once
// The row of buttons under the results list. It sits below the splitter, so
// it is a widget of its own beside the "Results" box.

#include <QWidget>

namespace tessaly {

class ResultsCommandBar : public QWidget {
    Q_OBJECT
public:
    explicit ResultsCommandBar(QWidget* parent = nullptr);

signals:
    void selectAllClicked();
    void clearSelectionClicked();
    void deleteSelectedClicked();
    void deleteAllClicked();
    void exportClicked();
    void openDetailsClicked();
};

} // namespace tessaly
