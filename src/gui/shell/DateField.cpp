#include "gui/shell/DateField.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLocale>
#include <QSignalBlocker>

namespace tessaly {

namespace {

const QDate kEmptyDate(1900, 1, 1);

} // namespace

DateField::DateField(const Clock& clock, QWidget* parent) : QDateEdit(parent), clock_(clock)
{
    setCalendarPopup(true);
    calendarWidget()->setWindowTitle(QStringLiteral("Select your date"));
    setMinimumDate(kEmptyDate);
    // The minimum date stands for "no date": it shows as an empty field.
    setSpecialValueText(QStringLiteral(" "));
    setDate(kEmptyDate);
    setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    // The calendar lives in a popup window of its own, created above.
    calendarWidget()->window()->installEventFilter(this);
}

// The popup is handed the field's date as it opens; for an empty field
// that is the stand-in minimum, January 1900. It shows today instead, with
// the calendar's signals held back so that the field stays empty until the
// user picks a day (closing the popup without a pick restores the field's
// own date).
bool DateField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == calendarWidget()->window() && isEmpty()) {
        QCalendarWidget* calendar = calendarWidget();
        const QSignalBlocker quiet(calendar);
        const QDate today = clock_.Today();
        calendar->setSelectedDate(today);
        calendar->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

bool DateField::isEmpty() const
{
    return date() == kEmptyDate;
}

QDate DateField::dateOrToday() const
{
    return isEmpty() || !date().isValid() ? clock_.Today() : date();
}


QDate DateField::chosenDate() const
{
    return isEmpty() || !date().isValid() ? QDate() : date();
}

} // namespace tessaly
