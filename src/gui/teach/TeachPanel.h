#pragma once
// The small window that guides a user through teaching a site: what to do
// next, what the last click gave, and the buttons of the step. It only
// shows; SiteTeacher decides.

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tessaly {

class TeachPanel : public QWidget {
    Q_OBJECT
public:
    explicit TeachPanel(QWidget* parent = nullptr);

    // The step's title ("Step 1 of 5: the ads") and what to do.
    void setStep(const QString& title, const QString& instruction);
    // What the last click or action gave; a problem shows in red.
    void setResult(const QString& text, bool problem = false);
    // The selector chosen, for those who read them; empty hides it.
    void setSelector(const QString& css);
    // Values per ad (caption, value); none hides the list. A long value is
    // shortened, and whole in its tooltip.
    void setValues(const std::vector<std::pair<QString, QString>>& rows);

    // The field's "Take:" choices: the text, or one of the element's
    // attributes. Empty hides them.
    void setTakeChoices(const QStringList& choices, int current);
    int takeChoice() const;
    // "Every match" (joined), shown for fields that may take several.
    void showEveryMatch(bool shown, bool checked = false);
    bool everyMatch() const;
    // The ways to read the dates; empty hides them (dateReadingChanged tells
    // the choice).
    void setDateReadings(const QStringList& readings, int current);
    // The name and region fields of the last step.
    void showNameFields(bool shown, const QString& name = QString(), const QString& region = QString());
    QString siteName() const;
    QString region() const;

    // `text` cut to `most` characters, an ellipsis ending a cut one.
    static QString Elided(const QString& text, int most);

    enum Button { Larger, StartOver, NoNextPage, Skip, Next, Save, Cancel };
    void showButtons(std::initializer_list<Button> shown);
    void enableButton(Button button, bool enabled);

signals:
    void largerClicked();
    void startOverClicked();
    void noNextPageClicked();
    void skipClicked();
    void nextClicked();
    void saveClicked();
    void cancelClicked();
    void takeChanged(int index);
    void everyMatchChanged(bool every);
    void dateReadingChanged(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* button(Button b) const;

    QLabel* step_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* result_ = nullptr;
    QLineEdit* selector_ = nullptr;
    QTreeWidget* values_ = nullptr;
    QLabel* takeLabel_ = nullptr;
    QComboBox* take_ = nullptr;
    QCheckBox* everyMatch_ = nullptr;
    QLabel* readingLabel_ = nullptr;
    QComboBox* reading_ = nullptr;
    QWidget* nameFields_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* region_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

} // namespace tessaly
