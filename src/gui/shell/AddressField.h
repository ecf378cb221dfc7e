#pragma once
// The browser bar's address field: Enter goes to the address typed.

#include <QLineEdit>

namespace tessaly {

class AddressField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    // Return or Enter was pressed; the key goes no further.
    void goRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tessaly
