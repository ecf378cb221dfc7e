/*
 * A floating tool window that shows the teacher's current step. It holds a title and instruction,
 * a result line, the selector, a choice of what to take, a date reading choice, a table of values,
 * the site name fields and a row of buttons. All widgets are built once in the constructor. Each
 * setter then fills its part and hides it when given nothing, so a step shows only what it sets.
 * User actions reach the owner only through the panel's signals; filling or ticking a control from
 * code emits none.
 */
#include "gui/teach/TeachPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaly {

TeachPanel::TeachPanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("teachPanel"));
    setWindowTitle(QStringLiteral("Teach Site"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);

    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("teachStep"));
    QFont bold = step_->font();
    bold.setBold(true);
    step_->setFont(bold);
    instruction_ = new QLabel(this);
    instruction_->setObjectName(QStringLiteral("teachInstruction"));
    instruction_->setWordWrap(true);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("teachResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    selector_ = new QLineEdit(this);
    selector_->setObjectName(QStringLiteral("teachSelector"));
    selector_->setReadOnly(true);
    selector_->setToolTip(QStringLiteral("The CSS selector Tessaly will use"));
    values_ = new QTreeWidget(this);
    values_->setObjectName(QStringLiteral("teachValues"));
    values_->setColumnCount(2);
    values_->setHeaderLabels({QStringLiteral("Ad"), QStringLiteral("Value")});
    values_->setRootIsDecorated(false);
    values_->header()->setStretchLastSection(true);
    values_->setMinimumHeight(90);
    values_->setWordWrap(true);

    auto* takeRow = new QHBoxLayout();
    takeLabel_ = new QLabel(QStringLiteral("Take:"), this);
    take_ = new QComboBox(this);
    take_->setObjectName(QStringLiteral("teachTake"));
    everyMatch_ = new QCheckBox(QStringLiteral("Every match, joined by \" > \""), this);
    everyMatch_->setObjectName(QStringLiteral("teachEveryMatch"));
    takeRow->addWidget(takeLabel_);
    takeRow->addWidget(take_, 1);
    takeRow->addWidget(everyMatch_);

    auto* readingRow = new QHBoxLayout();
    readingLabel_ = new QLabel(QStringLiteral("Read dates as:"), this);
    reading_ = new QComboBox(this);
    reading_->setObjectName(QStringLiteral("teachDateReading"));
    readingRow->addWidget(readingLabel_);
    readingRow->addWidget(reading_, 1);

    nameFields_ = new QWidget(this);
    auto* form = new QFormLayout(nameFields_);
    form->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(nameFields_);
    name_->setObjectName(QStringLiteral("teachName"));
    region_ = new QLineEdit(nameFields_);
    region_->setObjectName(QStringLiteral("teachRegion"));
    region_->setMaxLength(2);
    region_->setToolTip(QStringLiteral("The country whose phone numbers the ads give without a country code "
                                       "(two letters: US, IT, DE, ...)"));
    form->addRow(QStringLiteral("Site name:"), name_);
    form->addRow(QStringLiteral("Phone region:"), region_);

    auto* buttonRow = new QHBoxLayout();
    // The buttons are made in this order and stored in buttons_ in the same order, and button()
    // finds one by its Button value. So each row here must sit at the index equal to its Button
    // value, or the wrong button is shown or enabled.
    const struct {
        Button id;
        const char* name;
        const char* caption;
        void (TeachPanel::*clicked)();
    } buttons[] = {
        {Larger, "teachLarger", "Larger area", &TeachPanel::largerClicked},
        {StartOver, "teachStartOver", "Start over", &TeachPanel::startOverClicked},
        {NoNextPage, "teachNoNextPage", "There is no next page", &TeachPanel::noNextPageClicked},
        {Skip, "teachSkip", "Skip", &TeachPanel::skipClicked},
        {Next, "teachNext", "Next", &TeachPanel::nextClicked},
        {Save, "teachSave", "Save", &TeachPanel::saveClicked},
        {Cancel, "teachCancel", "Cancel", &TeachPanel::cancelClicked},
    };
    // The stretch comes first, so the buttons gather at the right-hand end of the row.
    buttonRow->addStretch(1);
    for (const auto& b : buttons) {
        auto* push = new QPushButton(QString::fromUtf8(b.caption), this);
        push->setObjectName(QString::fromUtf8(b.name));
        push->setAutoDefault(false);
        // Each button forwards its click straight to one of the panel's own signals, so the owner
        // never connects to the buttons themselves.
        connect(push, &QPushButton::clicked, this, b.clicked);
        buttonRow->addWidget(push);
        buttons_.push_back(push);
    }

    layout->addWidget(step_);
    layout->addWidget(instruction_);
    layout->addWidget(result_);
    layout->addWidget(selector_);
    layout->addLayout(takeRow);
    layout->addLayout(readingRow);
    layout->addWidget(values_, 1);
    layout->addWidget(nameFields_);
    layout->addLayout(buttonRow);

    // activated is emitted only when the user picks an item, not when setTakeChoices or
    // setDateReadings set the index from code.
    connect(take_, qOverload<int>(&QComboBox::activated), this, &TeachPanel::takeChanged);
    connect(everyMatch_, &QCheckBox::toggled, this, &TeachPanel::everyMatchChanged);
    connect(reading_, qOverload<int>(&QComboBox::activated), this, &TeachPanel::dateReadingChanged);

    // The panel starts with every optional part hidden, since each setter hides its widget when
    // given an empty value.
    setSelector({});
    setValues({});
    setTakeChoices({}, 0);
    showEveryMatch(false);
    setDateReadings({}, 0);
    showNameFields(false);
    resize(520, 360);
}

void TeachPanel::setStep(const QString& title, const QString& instruction)
{
    step_->setText(title);
    instruction_->setText(instruction);
    setResult({});
}

void TeachPanel::setResult(const QString& text, bool problem)
{
    result_->setText(text);
    // A problem is shown in red; any other text clears the colour a previous problem left.
    result_->setStyleSheet(problem ? QStringLiteral("color: #c92a2a;") : QString());
    result_->setVisible(!text.isEmpty());
}

void TeachPanel::setSelector(const QString& css)
{
    selector_->setText(css);
    selector_->setVisible(!css.isEmpty());
}

void TeachPanel::setValues(const std::vector<std::pair<QString, QString>>& rows)
{
    values_->clear();
    // With 160, a 200-character value shows as its first 159 characters plus an ellipsis, and the
    // full text stays in the tooltip.
    constexpr int kLongest = 160;
    for (const auto& [caption, value] : rows) {
        // Long texts end in an ellipsis; the whole shows as the tooltip.
        auto* item = new QTreeWidgetItem({caption, Elided(value, kLongest)});
        item->setToolTip(1, value);
        values_->addTopLevelItem(item);
    }
    values_->resizeColumnToContents(0);
    values_->setVisible(!rows.empty());
}

QString TeachPanel::Elided(const QString& text, int most)
{
    // The ellipsis takes one of the `most` places. A 161-character text becomes 159 characters
    // plus the ellipsis, 160 in all, and a text of exactly `most` characters is left as it is.
    return text.size() > most ? text.left(most - 1) + QChar(0x2026) : text;
}

void TeachPanel::setTakeChoices(const QStringList& choices, int current)
{
    // The blocker silences the box while it is cleared and refilled, so listeners see none of the
    // index changes this causes.
    const QSignalBlocker quiet(take_);
    take_->clear();
    take_->addItems(choices);
    take_->setCurrentIndex(current);
    take_->setVisible(!choices.isEmpty());
    takeLabel_->setVisible(!choices.isEmpty());
}

int TeachPanel::takeChoice() const
{
    return take_->currentIndex();
}

void TeachPanel::showEveryMatch(bool shown, bool checked)
{
    // Blocked so that setting the tick from code does not emit toggled and reach everyMatchChanged
    // as if the user had clicked it.
    const QSignalBlocker quiet(everyMatch_);
    everyMatch_->setChecked(checked);
    everyMatch_->setVisible(shown);
}

bool TeachPanel::everyMatch() const
{
    // isVisible is false while the panel itself is hidden, or after showEveryMatch(false). In
    // either case this returns false even if the box is still ticked.
    return everyMatch_->isVisible() && everyMatch_->isChecked();
}

void TeachPanel::setDateReadings(const QStringList& readings, int current)
{
    const QSignalBlocker quiet(reading_);
    reading_->clear();
    reading_->addItems(readings);
    reading_->setCurrentIndex(current);
    reading_->setVisible(!readings.isEmpty());
    readingLabel_->setVisible(!readings.isEmpty());
}

void TeachPanel::showNameFields(bool shown, const QString& name, const QString& region)
{
    // When hiding, the texts are left untouched, so showing the fields again without new values
    // still shows the old entries.
    if (shown) {
        name_->setText(name);
        region_->setText(region);
    }
    nameFields_->setVisible(shown);
}

QString TeachPanel::siteName() const
{
    return name_->text().trimmed();
}

QString TeachPanel::region() const
{
    // The region is trimmed and upper-cased, so " it" reads as "IT".
    return region_->text().trimmed().toUpper();
}

QPushButton* TeachPanel::button(Button b) const
{
    return buttons_[std::size_t(b)];
}

// Every button is first hidden and re-enabled, so a button disabled in an earlier step comes back
// enabled when a later step shows it.
void TeachPanel::showButtons(std::initializer_list<Button> shown)
{
    for (QPushButton* push : buttons_) {
        push->setVisible(false);
        push->setEnabled(true);
    }
    for (Button b : shown)
        button(b)->setVisible(true);
}

void TeachPanel::enableButton(Button b, bool enabled)
{
    button(b)->setEnabled(enabled);
}

// The close is refused and turned into a Cancel signal, so the window stays open and the owner
// decides what happens to it.
void TeachPanel::closeEvent(QCloseEvent* event)
{
    // Closing the panel is Cancel.
    event->ignore();
    emit cancelClicked();
}

} // namespace tessaly
