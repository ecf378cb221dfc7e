/*
 * Turns Return or keypad Enter into goRequested and keeps those keys from QLineEdit's own
 * handling.
 */
#include "gui/shell/AddressField.h"

#include <QKeyEvent>

namespace tessaly {

void AddressField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit goRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace tessaly
