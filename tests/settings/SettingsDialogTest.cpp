/*
 * Drives the settings dialog through its named child controls. Each dialog is built on an
 * AppSettings record and a FakeMessageBox, then clicked and typed into. The tests check captions,
 * tab order, port validation, the enabling rules, layout geometry, and what Save or Cancel leave
 * in the record. Controls looks every control up by object name, so a renamed or retyped control
 * fails the test with its name. Save copies every control back into the record unless automatic
 * export lacks an existing folder, in which case it warns and does not accept; Cancel leaves the
 * record as it was. The RunSettingsDialog tests queue a zero-delay timer before the blocking call,
 * so a button is pressed from inside the dialog's event loop, and then check the settings file.
 */
#include "core/settings/SettingsStore.h"
#include "core/toolkit/DesktopHelpers.h"
#include "gui/settings/SettingsDialog.h"

#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>

#include <stdexcept>
#include <string>
#include <vector>

using namespace tessaly;
using tessaly::testing::FakeMessageBox;

namespace {

// First-use record: the type's defaults with the export folder set to the documents folder, which
// FirstUseShowsTheDocumentsFolderAndDesignedValues expects to see in the edit.
AppSettings Defaults()
{
    AppSettings s;
    s.ExportFolder = GetMyDocumentsFolder();
    return s;
}

// The dialog's child `name`, of type T; a missing or mistyped control ends
// the test with its name rather than crashing it.
template <typename T>
T* Named(const QWidget& dialog, const char* name)
{
    // findChild searches the whole tree by default, so controls on the tab pages are found. The
    // exception is reported by gtest as a failure of the running test, with the name in its
    // message.
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

// The dialog's controls, found by their object names.
struct Controls {
    // Looks every control up once. The pointers belong to the dialog, so a Controls must not
    // outlive the dialog it was built from.
    explicit Controls(const QWidget& d)
        : pages(Named<QTabWidget>(d, "pages")),
          noProxy(Named<QRadioButton>(d, "noProxy")),
          useProxy(Named<QRadioButton>(d, "useProxy")),
          proxyHost(Named<QLineEdit>(d, "proxyHost")),
          proxyPort(Named<QLineEdit>(d, "proxyPort")),
          useProxyAuthentication(Named<QCheckBox>(d, "useProxyAuthentication")),
          proxyUserName(Named<QLineEdit>(d, "proxyUserName")),
          proxyPassword(Named<QLineEdit>(d, "proxyPassword")),
          delayBetweenAds(Named<QSpinBox>(d, "delayBetweenAds")),
          exportManually(Named<QRadioButton>(d, "exportManually")),
          exportAutomatically(Named<QRadioButton>(d, "exportAutomatically")),
          exportFolder(Named<QLineEdit>(d, "exportFolder")),
          browseButton(Named<QPushButton>(d, "browseButton")),
          leadCleanUp(Named<QComboBox>(d, "leadCleanUp")),
          saveButton(Named<QPushButton>(d, "saveButton")),
          cancelButton(Named<QPushButton>(d, "cancelButton"))
    {
    }
    QTabWidget* pages;
    QRadioButton* noProxy;
    QRadioButton* useProxy;
    QLineEdit* proxyHost;
    QLineEdit* proxyPort;
    QCheckBox* useProxyAuthentication;
    QLineEdit* proxyUserName;
    QLineEdit* proxyPassword;
    QSpinBox* delayBetweenAds;
    QRadioButton* exportManually;
    QRadioButton* exportAutomatically;
    QLineEdit* exportFolder;
    QPushButton* browseButton;
    QComboBox* leadCleanUp;
    QPushButton* saveButton;
    QPushButton* cancelButton;
};

// Expected enabled state of the seven controls that the proxy, authentication and export choices
// switch; delayBetweenAds and leadCleanUp are checked separately.
struct Enabled {
    bool host, port, auth, user, password, folder, browse;
};

void ExpectEnabled(const Controls& ui, Enabled e, const char* what)
{
    // `what` names the step in every failure inside, since one test checks several steps.
    SCOPED_TRACE(what);
    EXPECT_EQ(ui.proxyHost->isEnabled(), e.host);
    EXPECT_EQ(ui.proxyPort->isEnabled(), e.port);
    EXPECT_EQ(ui.useProxyAuthentication->isEnabled(), e.auth);
    EXPECT_EQ(ui.proxyUserName->isEnabled(), e.user);
    EXPECT_EQ(ui.proxyPassword->isEnabled(), e.password);
    EXPECT_EQ(ui.exportFolder->isEnabled(), e.folder);
    EXPECT_EQ(ui.browseButton->isEnabled(), e.browse);
}

TEST(SettingsDialogTest, CaptionsAndDesignedLook)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    // The dialog is built on the record it edits and on the fake message box, whose shown list
    // records the warnings.
    SettingsDialog d(s, msg);
    const Controls ui(d);
    EXPECT_EQ(d.windowTitle(), "Settings");
    // The title bar lacks a close button.
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(ui.pages->count(), 2);
    EXPECT_EQ(ui.pages->tabText(0), "Connection");
    EXPECT_EQ(ui.pages->tabText(1), "Data");
    EXPECT_EQ(ui.noProxy->text(), "Don't use proxy");
    EXPECT_EQ(ui.useProxy->text(), "Use this proxy:");
    EXPECT_EQ(ui.useProxyAuthentication->text(), "Need Authentication");
    EXPECT_EQ(ui.exportManually->text(), "Export results manually");
    EXPECT_EQ(ui.exportAutomatically->text(), "Export results automatically to a folder");
    EXPECT_EQ(ui.browseButton->text(), "Browse");
    EXPECT_EQ(ui.saveButton->text(), "Save");
    EXPECT_EQ(ui.cancelButton->text(), "Cancel");
    EXPECT_EQ(ui.proxyPassword->echoMode(), QLineEdit::Password);
}

// Each form row's caption names its field: a click on it or its mnemonic
// reaches that field.
TEST(SettingsDialogTest, FormCaptionsBelongToTheirFields)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    const struct {
        const char* caption;
        const char* text;
        QWidget* field;
    } rows[] = {
        {"proxyHostCaption", "Host:", ui.proxyHost},
        {"proxyPortCaption", "Port:", ui.proxyPort},
        {"proxyUserNameCaption", "Username:", ui.proxyUserName},
        {"proxyPasswordCaption", "Password:", ui.proxyPassword},
        {"delayBetweenAdsCaption", "Delay between ads (ms):", ui.delayBetweenAds},
        {"leadCleanUpCaption", "Lead clean-up:", ui.leadCleanUp},
    };
    // Each caption is found by its own object name, so its text and buddy are checked for that
    // exact label.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        const QLabel* caption = Named<QLabel>(d, row.caption);
        EXPECT_EQ(caption->text(), row.text);
        EXPECT_EQ(caption->buddy(), row.field);
    }
}

// Tab walks the controls top to bottom, tab after tab, then Save and Cancel.
TEST(SettingsDialogTest, TabOrderFollowsTheLayout)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    // Only these names are compared, so captions and other widgets in the focus chain may sit
    // between them; their order must match exactly.
    const QStringList expected = {
        "pages",
        // Connection
        "noProxy",
        "useProxy",
        "proxyHost",
        "proxyPort",
        "useProxyAuthentication",
        "proxyUserName",
        "proxyPassword",
        "delayBetweenAds",
        // Data
        "exportManually",
        "exportAutomatically",
        "exportFolder",
        "browseButton",
        "leadCleanUp",
        // Buttons
        "saveButton",
        "cancelButton",
    };
    QStringList chain;
    // The chain is circular: the walk starts after the dialog and stops on coming back to it, or
    // on a null.
    for (QWidget* w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain())
        if (expected.contains(w->objectName()))
            chain << w->objectName();
    EXPECT_EQ(chain, expected);
}

// The port edit lets through what the fetcher takes as a port, 1 to 65535
// in plain digits; what it could never take cannot be typed.
TEST(SettingsDialogTest, PortEditTakesPortNumbersOnly)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    struct Case {
        const char* text;
        QValidator::State state;
    };
    // Intermediate means typed but not yet acceptable (empty, 0, 65536). Invalid means the
    // keystroke is refused, as for ten digits, letters, separators, a sign or non-ASCII digits.
    const Case cases[] = {
        {"80", QValidator::Acceptable},        {"1", QValidator::Acceptable},       {"65535", QValidator::Acceptable},
        {"3128", QValidator::Acceptable},      {"", QValidator::Intermediate},      {"0", QValidator::Intermediate},
        {"65536", QValidator::Intermediate},   {"3000000000", QValidator::Invalid}, {"80a", QValidator::Invalid},
        {"8.5", QValidator::Invalid},          {"1,080", QValidator::Invalid},      {"-1", QValidator::Invalid},
        {"\u0668\u0660", QValidator::Invalid}, // Arabic-Indic "80"
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The cursor sits at the end, as after typing the text.
        int pos = int(text.size());
        EXPECT_EQ(ui.proxyPort->validator()->validate(text, pos), c.state) << c.text;
    }
}

struct LoadCase {
    const char* name;
    // The record's flags as loaded.
    bool noProxy, useProxy, auth, manual, automatic;
    // Which radio buttons should be checked after loading; the authentication box is expected to
    // mirror the stored flag.
    bool noProxyChecked, proxyChecked, manualChecked, automaticChecked;
    Enabled enabled;
};

TEST(SettingsDialogTest, LoadingAppliesTheEnablingRulesLikeClicks)
{
    // Conflicts resolve as the names say: both proxy flags check useProxy, and both export flags
    // check automatic. Neither flag leaves both buttons of its pair unchecked, with every
    // dependent control off. Stored authentication without a proxy keeps the box checked but
    // disables it and the user fields.
    const LoadCase cases[] = {
        {"defaults",
         true,
         false,
         false,
         true,
         false,
         true,
         false,
         true,
         false,
         {false, false, false, false, false, false, false}},
        {"proxy without authentication",
         false,
         true,
         false,
         true,
         false,
         false,
         true,
         true,
         false,
         {true, true, true, false, false, false, false}},
        {"proxy with authentication",
         false,
         true,
         true,
         false,
         true,
         false,
         true,
         false,
         true,
         {true, true, true, true, true, true, true}},
        {"both proxy flags: the proxy wins",
         true,
         true,
         true,
         true,
         false,
         false,
         true,
         true,
         false,
         {true, true, true, true, true, false, false}},
        {"authentication without proxy",
         true,
         false,
         true,
         true,
         false,
         true,
         false,
         true,
         false,
         {false, false, false, false, false, false, false}},
        {"neither export flag",
         true,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         {false, false, false, false, false, false, false}},
        {"both export flags: automatic wins",
         true,
         false,
         false,
         true,
         true,
         true,
         false,
         false,
         true,
         {false, false, false, false, false, true, true}},
        {"neither proxy flag",
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         true,
         false,
         {false, false, false, false, false, false, false}},
    };
    // Each case builds a fresh dialog from a record that differs from Defaults() only in the five
    // flags.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s = Defaults();
        s.NoProxy = c.noProxy;
        s.UseProxy = c.useProxy;
        s.UseProxyAuthentication = c.auth;
        s.ExportManually = c.manual;
        s.ExportAutomatic = c.automatic;
        FakeMessageBox msg;
        SettingsDialog d(s, msg);
        const Controls ui(d);
        EXPECT_EQ(ui.noProxy->isChecked(), c.noProxyChecked);
        EXPECT_EQ(ui.useProxy->isChecked(), c.proxyChecked);
        // Shown as stored whatever the proxy choice, even while disabled.
        EXPECT_EQ(ui.useProxyAuthentication->isChecked(), c.auth);
        EXPECT_EQ(ui.exportManually->isChecked(), c.manualChecked);
        EXPECT_EQ(ui.exportAutomatically->isChecked(), c.automaticChecked);
        ExpectEnabled(ui, c.enabled, c.name);
    }
}

TEST(SettingsDialogTest, FirstUseShowsTheDocumentsFolderAndDesignedValues)
{
    AppSettings s = Defaults();
    // An empty stored port gives an empty port edit.
    s.Port = "";
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    EXPECT_EQ(ui.exportFolder->text().toStdString(), GetMyDocumentsFolder());
    EXPECT_EQ(ui.proxyHost->text(), "");
    EXPECT_EQ(ui.proxyPort->text(), "");
}

TEST(SettingsDialogTest, ClicksFollowTheEnablingRules)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);

    // Each click is checked right after, so the rules are seen step by step, as a user meets them.
    ui.useProxy->click();
    ExpectEnabled(ui, {true, true, true, false, false, false, false}, "proxy chosen");
    ui.useProxyAuthentication->click();
    ExpectEnabled(ui, {true, true, true, true, true, false, false}, "authentication checked");
    ui.useProxyAuthentication->click();
    ExpectEnabled(ui, {true, true, true, false, false, false, false}, "authentication unchecked");
    // Authentication is checked again before No proxy: the next check shows that No proxy disables
    // the user and password fields even with the box ticked.
    ui.useProxyAuthentication->click();
    ui.noProxy->click();
    EXPECT_FALSE(ui.useProxy->isChecked());
    ExpectEnabled(ui, {false, false, false, false, false, false, false}, "back to no proxy");

    ui.exportAutomatically->click();
    // The two export buttons exclude each other, like the proxy pair.
    EXPECT_FALSE(ui.exportManually->isChecked());
    ExpectEnabled(ui, {false, false, false, false, false, true, true}, "automatic export");
    ui.exportManually->click();
    ExpectEnabled(ui, {false, false, false, false, false, false, false}, "manual export");
}

TEST(SettingsDialogTest, SaveRefusesAutomaticExportWithoutAnExistingFolder)
{
    QTemporaryDir existing;
    const QString missing = existing.filePath("gone");
    // A null text, a path inside the temporary folder that does not exist, and blanks alone are
    // all refused.
    for (const QString& folder : {QString(), missing, QString("   ")}) {
        SCOPED_TRACE(folder.toStdString());
        AppSettings s = Defaults();
        const AppSettings before = s;
        FakeMessageBox msg;
        SettingsDialog d(s, msg);
        const Controls ui(d);
        // Automatic export is chosen first so the folder rule applies.
        ui.exportAutomatically->click();
        ui.exportFolder->setText(folder);
        // A changed host shows that a refused Save copies nothing into the record.
        ui.proxyHost->setText("changed");
        ui.saveButton->click();
        ASSERT_EQ(msg.shown.size(), 1u);
        EXPECT_EQ(msg.shown[0].text, "You can't save your settings because the Export Folder don't exists.");
        EXPECT_EQ(msg.shown[0].kind, IMessageBox::Warning);
        EXPECT_EQ(msg.shown[0].buttons, IMessageBox::Ok);
        // result() stays Rejected, QDialog's value before any accept.
        EXPECT_EQ(d.result(), QDialog::Rejected); // not closed with OK
        EXPECT_FALSE(s.ExportAutomatic);
        EXPECT_EQ(s.Host, before.Host);

        // A valid folder lets it close.
        ui.exportFolder->setText(existing.path());
        // Same dialog, second press: it now accepts without a second warning.
        ui.saveButton->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(msg.shown.size(), 1u);
        EXPECT_TRUE(s.ExportAutomatic);
        EXPECT_FALSE(s.ExportManually);
        EXPECT_EQ(s.ExportFolder, existing.path().toStdString());
    }
}

TEST(SettingsDialogTest, SaveCopiesEveryControlDisabledOnesIncluded)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    ui.useProxy->click();
    ui.proxyHost->setText("proxy.lan");
    ui.proxyPort->setText("3128");
    ui.useProxyAuthentication->click();
    ui.proxyUserName->setText("ann");
    ui.proxyPassword->setText("pw");
    ui.noProxy->click();                                  // the typed values stay, now disabled
    ui.exportFolder->setText("/no/such/folder/anywhere"); // fine for manual export
    ui.saveButton->click();
    EXPECT_TRUE(msg.shown.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(s.NoProxy);
    EXPECT_FALSE(s.UseProxy);
    // The box stays ticked in the record although No proxy disabled it.
    EXPECT_TRUE(s.UseProxyAuthentication);
    EXPECT_EQ(s.Host, "proxy.lan");
    EXPECT_EQ(s.Port, "3128");
    EXPECT_EQ(s.UserName, "ann");
    EXPECT_EQ(s.Password, "pw");
    EXPECT_TRUE(s.ExportManually);
    EXPECT_FALSE(s.ExportAutomatic);
    // The folder text is stored as typed.
    EXPECT_EQ(s.ExportFolder, "/no/such/folder/anywhere");
}

TEST(SettingsDialogTest, CancelChangesNothing)
{
    AppSettings s = Defaults();
    s.Host = "orig";
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    ui.useProxy->click();
    ui.proxyHost->setText("new");
    ui.exportAutomatically->click();
    // Clicks and typing change only the controls; the record keeps its loaded values unless Save
    // is pressed.
    ui.cancelButton->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Neither the radio click nor the typed host reached the record.
    EXPECT_FALSE(s.UseProxy);
    EXPECT_TRUE(s.NoProxy);
    EXPECT_EQ(s.Host, "orig");
    EXPECT_TRUE(s.ExportManually);
    EXPECT_FALSE(s.ExportAutomatic);
    EXPECT_TRUE(msg.shown.empty());
}

TEST(SettingsDialogTest, BrowseStartsInTheFolderOrTheDocumentsFolder)
{
    QTemporaryDir existing;
    // An existing folder is offered as the start, while a missing or empty one is replaced by the
    // documents folder. An empty answer, a cancelled choice, leaves the edit as it was.
    struct Case {
        // The text put in the folder edit, the start folder the chooser should receive, the
        // chooser's answer, and the edit's text afterwards.
        QString folderText, expectedStart, answer, expectedText;
    } cases[] = {
        {existing.path(), existing.path(), "/picked", "/picked"},
        {existing.filePath("missing"), QString::fromStdString(GetMyDocumentsFolder()), "/picked", "/picked"},
        {QString(), QString::fromStdString(GetMyDocumentsFolder()), QString(), QString()},
        {existing.path(), existing.path(), QString(), existing.path()}, // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderText.toStdString());
        AppSettings s = Defaults();
        // Automatic export, because Browse is enabled only then and click() does nothing on a
        // disabled button.
        s.ExportManually = false;
        s.ExportAutomatic = true;
        FakeMessageBox msg;
        SettingsDialog d(s, msg);
        const Controls ui(d);
        ui.exportFolder->setText(c.folderText);
        QString title, start;
        // Replaces the folder dialog with one that records its title and start folder and returns
        // the case's answer.
        d.setFolderChooser([&](QWidget*, const QString& t, const QString& st) {
            title = t;
            start = st;
            return c.answer;
        });
        ui.browseButton->click();
        EXPECT_EQ(title, "Select folder");
        EXPECT_EQ(start, c.expectedStart);
        EXPECT_EQ(ui.exportFolder->text(), c.expectedText);
    }
}

TEST(SettingsDialogTest, DelayBetweenAdsLoadsSavesAndIsAlwaysEditable)
{
    // 1200 differs from the later 300, so the load, the cancel and the save can each be told
    // apart.
    AppSettings s = Defaults();
    s.DelayBetweenAdsMs = 1200;
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    EXPECT_EQ(ui.delayBetweenAds->value(), 1200);
    EXPECT_EQ(ui.delayBetweenAds->minimum(), 0);
    EXPECT_EQ(ui.delayBetweenAds->maximum(), kMaxDelayBetweenAdsMs);
    // Not tied to the proxy choice.
    EXPECT_TRUE(ui.delayBetweenAds->isEnabled());
    ui.useProxy->click();
    EXPECT_TRUE(ui.delayBetweenAds->isEnabled());

    ui.delayBetweenAds->setValue(300);
    ui.cancelButton->click();
    EXPECT_EQ(s.DelayBetweenAdsMs, 1200);

    // A second dialog on the same record loads the kept 1200, and its Save stores 300.
    SettingsDialog again(s, msg);
    const Controls againUi(again);
    againUi.delayBetweenAds->setValue(300);
    againUi.saveButton->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(s.DelayBetweenAdsMs, 300);
}

TEST(SettingsDialogTest, DelayRowIsLabelledAndOverlapsNothingOnItsTab)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    // Shown and pumped, so the layouts have run and the geometries are real.
    d.show();
    QApplication::processEvents();

    // Page 0 is checked to be the Connection tab before its layout is measured.
    QWidget* tab = ui.pages->widget(0);
    ASSERT_EQ(ui.pages->tabText(0), "Connection");
    ASSERT_TRUE(tab->isAncestorOf(ui.delayBetweenAds));
    QLabel* label = nullptr;
    for (QLabel* l : tab->findChildren<QLabel*>())
        if (l->text() == "Delay between ads (ms):")
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), ui.delayBetweenAds);
    // The whole caption fits, on the spin box's row, to its left.
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_LE(label->geometry().right(), ui.delayBetweenAds->geometry().left());
    EXPECT_TRUE(label->geometry().top() <= ui.delayBetweenAds->geometry().center().y() &&
                ui.delayBetweenAds->geometry().center().y() <= label->geometry().bottom());

    // No two controls of the tab share a pixel, and all lie inside it.
    QList<QWidget*> controls;
    // Direct children only, so all geometries are in the tab's coordinates; hidden ones are left
    // out.
    for (QWidget* w : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            controls << w;
    // At least ten, so an empty or near-empty list cannot pass the pairwise checks.
    ASSERT_GE(controls.size(), 10);
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(tab->rect().contains(controls[i]->geometry())) << controls[i]->metaObject()->className();
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " and " << controls[j]->metaObject()->className();
    }
}

// "Lead clean-up:" offers On and Off, shows the record's value, is
// enabled whatever else is chosen, and reaches the record on Save only.
TEST(SettingsDialogTest, LeadCleanUpLoadsAndSaves)
{
    // On Save the record gets the chosen value (On is true), on Cancel it keeps the stored one;
    // for instance stored On, chosen Off and Cancel keep true.
    const struct {
        bool stored;
        const char* shown;
        const char* chosen;
        bool save;
        bool expected;
    } cases[] = {
        {true, "On", "Off", true, false},   {false, "Off", "On", true, true},   {true, "On", "Off", false, true},
        {false, "Off", "On", false, false}, {false, "Off", "Off", true, false}, {true, "On", "On", true, true},
    };
    for (const auto& c : cases) {
        // The trace names the stored value, the chosen one and the button for each case.
        SCOPED_TRACE(std::string(c.shown) + " -> " + c.chosen + (c.save ? ", Save" : ", Cancel"));
        AppSettings s = Defaults();
        s.CleanUpLeads = c.stored;
        FakeMessageBox msg;
        SettingsDialog d(s, msg);
        const Controls ui(d);
        // Exactly two entries, On first, whatever the stored value.
        ASSERT_EQ(ui.leadCleanUp->count(), 2);
        EXPECT_EQ(ui.leadCleanUp->itemText(0), "On");
        EXPECT_EQ(ui.leadCleanUp->itemText(1), "Off");
        EXPECT_EQ(ui.leadCleanUp->currentText(), c.shown);
        EXPECT_TRUE(ui.leadCleanUp->isEnabled());
        // Export and proxy clicks between loading and choosing show that the combo stays enabled.
        ui.exportAutomatically->click();
        ui.useProxy->click();
        EXPECT_TRUE(ui.leadCleanUp->isEnabled());
        // Back to manual export, so Save is not refused over the export folder.
        ui.exportManually->click();
        ui.leadCleanUp->setCurrentText(c.chosen);
        (c.save ? ui.saveButton : ui.cancelButton)->click();
        EXPECT_EQ(d.result(), c.save ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(s.CleanUpLeads, c.expected);
    }
}

// The row sits on the Data tab below the export controls, in space the
// taller Connection tab leaves free: it overlaps nothing and makes the
// dialog no larger.
TEST(SettingsDialogTest, LeadCleanUpRowLiesBelowTheExportControls)
{
    AppSettings s = Defaults();
    FakeMessageBox msg;
    SettingsDialog d(s, msg);
    const Controls ui(d);
    d.show();
    // The Data page must be current: a tab widget hides its other pages, and the isVisible filter
    // below would drop their controls.
    ui.pages->setCurrentIndex(1);
    QApplication::processEvents();

    QWidget* tab = ui.pages->widget(1);
    ASSERT_EQ(ui.pages->tabText(1), "Data");
    ASSERT_TRUE(tab->isAncestorOf(ui.leadCleanUp));
    // Found by object name; its width must reach its size hint so the caption is not clipped.
    const QLabel* caption = Named<QLabel>(d, "leadCleanUpCaption");
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    EXPECT_LE(caption->geometry().right(), ui.leadCleanUp->geometry().left());
    for (const QWidget* above : std::initializer_list<const QWidget*>{ui.exportManually, ui.exportAutomatically,
                                                                      ui.exportFolder, ui.browseButton}) {
        // Both the combo and its caption start below the bottom of each export control.
        EXPECT_GT(ui.leadCleanUp->geometry().top(), above->geometry().bottom()) << qPrintable(above->objectName());
        EXPECT_GT(caption->geometry().top(), above->geometry().bottom()) << qPrintable(above->objectName());
    }
    QList<QWidget*> controls;
    for (QWidget* w : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            controls << w;
    // Guards the pairwise checks against a near-empty list.
    ASSERT_GE(controls.size(), 6);
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(tab->rect().contains(controls[i]->geometry())) << qPrintable(controls[i]->objectName());
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << qPrintable(controls[i]->objectName()) << " and " << qPrintable(controls[j]->objectName());
    }
    // A tab widget takes the size of its larger page, so a Data page no taller than Connection
    // leaves the dialog's size as it was.
    EXPECT_LE(tab->sizeHint().height(), ui.pages->widget(0)->sizeHint().height());
}

// Presses a button of the modal dialog once it is up.
void PressWhenShown(const char* which)
{
    // The single shot is queued before the blocking call and fires once the dialog runs events as
    // the active modal widget. The host is set first, so Save has a value to carry.
    QTimer::singleShot(0, [which]() {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE ends only this lambda, which returns void; the test then goes on with its own
        // checks.
        ASSERT_NE(d, nullptr);
        const Controls ui(*d);
        ui.proxyHost->setText("from-dialog");
        (QString(which) == "save" ? ui.saveButton : ui.cancelButton)->click();
    });
}

TEST(RunSettingsDialogTest, SaveWritesTheFileCancelDoesNot)
{
    QTemporaryDir dir;
    // A path in a fresh folder, so the file exists only if a Save wrote it.
    const std::string path = dir.filePath("settings.dat").toStdString();
    FakeMessageBox msg;
    AppSettings s = Defaults();

    PressWhenShown("cancel");
    EXPECT_FALSE(RunSettingsDialog(nullptr, s, path, msg));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(s.Host, "");

    // Save returns true and stores the host typed in the dialog.
    PressWhenShown("save");
    EXPECT_TRUE(RunSettingsDialog(nullptr, s, path, msg));
    EXPECT_EQ(s.Host, "from-dialog");
    // A fresh record is loaded, so the host comes from the file and not from s.
    AppSettings loaded;
    LoadSettings(loaded, path);
    EXPECT_EQ(loaded.Host, "from-dialog");
    // A successful write shows no message.
    EXPECT_TRUE(msg.shown.empty());
}

TEST(RunSettingsDialogTest, AWriteFailureIsShownAndTheRecordKeepsTheNewValues)
{
    QTemporaryDir dir;
    // The folder in the path is never created, so the settings file cannot be written.
    const std::string path = dir.filePath("missing-folder/settings.dat").toStdString();
    FakeMessageBox msg;
    AppSettings s = Defaults();
    PressWhenShown("save");
    // Save was pressed, yet the call returns false; the record already has the new host.
    EXPECT_FALSE(RunSettingsDialog(nullptr, s, path, msg));
    EXPECT_EQ(s.Host, "from-dialog");
    ASSERT_EQ(msg.shown.size(), 1u);
    // The warning names the file that could not be written.
    EXPECT_TRUE(msg.shown[0].text.contains(QString::fromStdString(path))) << msg.shown[0].text.toStdString();
    EXPECT_EQ(msg.shown[0].kind, IMessageBox::Warning);
}

} // namespace
