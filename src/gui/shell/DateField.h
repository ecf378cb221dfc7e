#pragma once
// A date field that may be empty; an empty field reads as today, and its
// calendar opens at today.

#include "core/toolkit/Clock.h"

#include <QDate>
#include <QDateEdit>

namespace tessaly {

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(const Clock& clock, QWidget* parent = nullptr);
    QDate dateOrToday() const;
    bool isEmpty() const;
    // The date, invalid for an empty field.
    QDate chosenDate() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Clock& clock_;
};

} // namespace tessaly
