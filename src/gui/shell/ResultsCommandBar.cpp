/*
 * Builds a fixed-height row of push buttons packed to the left. Each button's clicked signal is
 * forwarded to one of the bar's own signals, so the window connects to the bar and not to the
 * buttons. The object names let each button be found by name.
 */
#include "gui/shell/ResultsCommandBar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tessaly {

ResultsCommandBar::ResultsCommandBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(39);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    struct Button {
        const char* name;
        const char* caption;
        void (ResultsCommandBar::*clicked)();
    };
    // The table order is the left-to-right order on screen. A new button needs only a new entry
    // here and a matching signal in the header.
    const Button buttons[] = {
        {"selectAll", "Select All", &ResultsCommandBar::selectAllClicked},
        {"clearSelection", "Clear Selection", &ResultsCommandBar::clearSelectionClicked},
        {"deleteSelected", "Delete Selected", &ResultsCommandBar::deleteSelectedClicked},
        {"deleteAll", "Delete All", &ResultsCommandBar::deleteAllClicked},
        {"exportResults", "Export Results", &ResultsCommandBar::exportClicked},
        {"openDetails", "Open Details URL", &ResultsCommandBar::openDetailsClicked},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setMinimumWidth(110);
        layout->addWidget(button);
        // Connecting a signal to a signal forwards the click. The button's checked argument is
        // dropped because the bar's signals take none.
        connect(button, &QPushButton::clicked, this, b.clicked);
    }
    // The stretch after the last button keeps the row packed at the left edge.
    layout->addStretch(1);
}

} // namespace tessaly
