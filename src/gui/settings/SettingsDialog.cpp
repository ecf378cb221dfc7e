/*
 * Edits the connection, pacing, export and lead clean-up values of an AppSettings in a two-tab
 * modal dialog. The constructor builds the widgets in their designed, mostly disabled state, then
 * loadSettings copies the settings in and runs each choice's enable rule so the dependent fields
 * follow the loaded choice. The update slots keep the proxy, credential and folder fields enabled
 * only while their choice allows it. save refuses an automatic export to a folder that doesn't
 * exist; otherwise it writes every field back and accepts. RunSettingsDialog shows the dialog and,
 * on Save, writes the settings to a file and reports any failure.
 */
#include "gui/settings/SettingsDialog.h"

#include "core/settings/SettingsStore.h"
#include "core/toolkit/DesktopHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaly {

// Shown by save when automatic export is chosen and the folder text names no existing folder.
const char* const SettingsDialog::kMissingFolderText =
    "You can't save your settings because the Export Folder don't exists.";

namespace {

// The default chooser for chooseFolder_; the Qt dialog returns an empty string on cancel.
QString DefaultChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

bool NamesExistingFolder(const QString& text)
{
    // Empty text counts as no folder before the file system is asked; any other text must name an
    // existing directory, and a file doesn't count.
    return !text.isEmpty() && QFileInfo(text).isDir();
}

// A form row's caption, named after the field it labels; a click or its
// mnemonic gives the field the focus.
QLabel* CaptionFor(QWidget* field, const QString& text)
{
    auto* caption = new QLabel(text);
    // The field needs its object name before this call: "proxyHost" gives "proxyHostCaption".
    caption->setObjectName(field->objectName() + QStringLiteral("Caption"));
    caption->setBuddy(field);
    return caption;
}

} // namespace

SettingsDialog::SettingsDialog(AppSettings& settings, IMessageBox& messages, QWidget* parent)
    : QDialog(parent), settings_(settings), messages_(messages), chooseFolder_(DefaultChooseFolder)
{
    setObjectName(QStringLiteral("settingsDialog"));
    // A dialog that only its two buttons close: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Settings"));
    buildControls();
    loadSettings();
}

void SettingsDialog::buildControls()
{
    // The focus moves through the controls in the order they are laid out
    // below, top to bottom: keep that order when adding one.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));

    // Connection tab.
    auto* connectionPage = new QWidget;
    connectionPage->setObjectName(QStringLiteral("connectionPage"));
    noProxy_ = new QRadioButton(QStringLiteral("Don't use proxy"));
    noProxy_->setObjectName(QStringLiteral("noProxy"));
    useProxy_ = new QRadioButton(QStringLiteral("Use this proxy:"));
    useProxy_->setObjectName(QStringLiteral("useProxy"));
    // A QButtonGroup is exclusive by default, so checking one proxy choice unchecks the other.
    proxyChoice_ = new QButtonGroup(this);
    proxyChoice_->setObjectName(QStringLiteral("proxyChoice"));
    proxyChoice_->addButton(noProxy_);
    proxyChoice_->addButton(useProxy_);
    proxyHost_ = new QLineEdit;
    proxyHost_->setObjectName(QStringLiteral("proxyHost"));
    proxyPort_ = new QLineEdit(QStringLiteral("80"));
    proxyPort_->setObjectName(QStringLiteral("proxyPort"));
    // Typing is held to what the fetcher takes as a port (HttpFetcher::
    // ProxyPort): plain ASCII digits, 1 to 65535; no group separators or
    // locale digits, which would be saved as typed and then read as 80.
    auto* portValidator = new QIntValidator(1, 65535, proxyPort_);
    // The C locale holds typing to ASCII digits, and RejectGroupSeparator refuses text such as
    // "8,080".
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    portValidator->setLocale(plain);
    proxyPort_->setValidator(portValidator);
    useProxyAuthentication_ = new QCheckBox(QStringLiteral("Need Authentication"));
    useProxyAuthentication_->setObjectName(QStringLiteral("useProxyAuthentication"));
    proxyUserName_ = new QLineEdit;
    proxyUserName_->setObjectName(QStringLiteral("proxyUserName"));
    proxyPassword_ = new QLineEdit;
    proxyPassword_->setObjectName(QStringLiteral("proxyPassword"));
    proxyPassword_->setEchoMode(QLineEdit::Password);

    auto* proxyForm = new QFormLayout;
    proxyForm->addRow(CaptionFor(proxyHost_, QStringLiteral("Host:")), proxyHost_);
    proxyForm->addRow(CaptionFor(proxyPort_, QStringLiteral("Port:")), proxyPort_);
    auto* credentialsForm = new QFormLayout;
    credentialsForm->addRow(CaptionFor(proxyUserName_, QStringLiteral("Username:")), proxyUserName_);
    credentialsForm->addRow(CaptionFor(proxyPassword_, QStringLiteral("Password:")), proxyPassword_);
    // How fast a harvest asks the site for details pages: it belongs with
    // the other ways of reaching the web, and is always enabled.
    delayBetweenAds_ = new QSpinBox;
    delayBetweenAds_->setObjectName(QStringLiteral("delayBetweenAds"));
    // Values step by 100 ms; a loaded value outside 0 to kMaxDelayBetweenAdsMs is clamped by the
    // spin box.
    delayBetweenAds_->setRange(0, kMaxDelayBetweenAdsMs);
    delayBetweenAds_->setSingleStep(100);
    delayBetweenAds_->setValue(0);
    auto* paceForm = new QFormLayout;
    paceForm->addRow(CaptionFor(delayBetweenAds_, QStringLiteral("Delay between ads (ms):")), delayBetweenAds_);

    auto* connectionLayout = new QVBoxLayout(connectionPage);
    connectionLayout->addWidget(noProxy_);
    connectionLayout->addWidget(useProxy_);
    connectionLayout->addLayout(proxyForm);
    connectionLayout->addWidget(useProxyAuthentication_);
    connectionLayout->addLayout(credentialsForm);
    connectionLayout->addSpacing(8);
    connectionLayout->addLayout(paceForm);
    connectionLayout->addStretch();

    // Data tab.
    auto* dataPage = new QWidget;
    dataPage->setObjectName(QStringLiteral("dataPage"));
    exportManually_ = new QRadioButton(QStringLiteral("Export results manually"));
    exportManually_->setObjectName(QStringLiteral("exportManually"));
    exportAutomatically_ = new QRadioButton(QStringLiteral("Export results automatically to a folder"));
    exportAutomatically_->setObjectName(QStringLiteral("exportAutomatically"));
    exportChoice_ = new QButtonGroup(this);
    exportChoice_->setObjectName(QStringLiteral("exportChoice"));
    exportChoice_->addButton(exportManually_);
    exportChoice_->addButton(exportAutomatically_);
    exportFolder_ = new QLineEdit;
    exportFolder_->setObjectName(QStringLiteral("exportFolder"));
    browseButton_ = new QPushButton(QStringLiteral("Browse"));
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(exportFolder_, 1);
    folderRow->addWidget(browseButton_);
    // What the harvest makes of an ad's fields, below the export controls
    // in the tab's free space (no other control moves): On, checked
    // contacts and readable headlines; Off, the fields as the first
    // releases extracted them. Always enabled.
    leadCleanUp_ = new QComboBox;
    leadCleanUp_->setObjectName(QStringLiteral("leadCleanUp"));
    // Index 0 means On and index 1 means Off; loadSettings and save both rely on this order, so
    // reordering the items would invert the setting.
    leadCleanUp_->addItem(QStringLiteral("On"));
    leadCleanUp_->addItem(QStringLiteral("Off"));
    auto* cleanUpForm = new QFormLayout;
    cleanUpForm->addRow(CaptionFor(leadCleanUp_, QStringLiteral("Lead clean-up:")), leadCleanUp_);
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->addWidget(exportManually_);
    dataLayout->addWidget(exportAutomatically_);
    dataLayout->addLayout(folderRow);
    dataLayout->addSpacing(8);
    dataLayout->addLayout(cleanUpForm);
    dataLayout->addStretch();

    pages_->addTab(connectionPage, QStringLiteral("Connection"));
    pages_->addTab(dataPage, QStringLiteral("Data"));

    saveButton_ = new QPushButton(QStringLiteral("Save"));
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    // The dialog keeps its layout's size hint and can't be resized; the folder field's minimum
    // width widens the Data tab and with it the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    exportFolder_->setMinimumWidth(320);

    // Designed states, before any value is loaded.
    noProxy_->setChecked(true);
    // These stay disabled until loadSettings runs the enable rules for the loaded choices.
    for (QWidget* w : std::initializer_list<QWidget*>{proxyHost_, proxyPort_, useProxyAuthentication_, proxyUserName_,
                                                      proxyPassword_, exportFolder_, browseButton_})
        w->setEnabled(false);
    exportManually_->setChecked(true);

    // clicked fires only on user clicks, not on setChecked, which is why loadRadio and loadCheck
    // run the rules themselves.
    connect(noProxy_, &QRadioButton::clicked, this, &SettingsDialog::updateProxyControls);
    connect(useProxy_, &QRadioButton::clicked, this, &SettingsDialog::updateProxyControls);
    connect(useProxyAuthentication_, &QCheckBox::clicked, this, &SettingsDialog::updateCredentialControls);
    connect(exportManually_, &QRadioButton::clicked, this, &SettingsDialog::updateExportFolderControls);
    connect(exportAutomatically_, &QRadioButton::clicked, this, &SettingsDialog::updateExportFolderControls);
    connect(browseButton_, &QPushButton::clicked, this, &SettingsDialog::browseForExportFolder);
    // Save may refuse and stay open; Cancel closes without touching the settings.
    connect(saveButton_, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(cancelButton_, &QPushButton::clicked, this, &SettingsDialog::reject);
}

void SettingsDialog::loadRadio(QRadioButton* radio, QButtonGroup* group, bool checked, void (SettingsDialog::*rule)())
{
    // The rule runs only when a button is checked; an unchecked load leaves the enabled states to
    // the other button's call or the designed state.
    if (checked) {
        radio->setChecked(true);
        (this->*rule)();
        return;
    }
    // An exclusive group refuses to uncheck its checked button; a file may
    // still ask for neither choice of a group.
    group->setExclusive(false);
    radio->setChecked(false);
    group->setExclusive(true);
}

void SettingsDialog::loadCheck(QCheckBox* box, bool checked, void (SettingsDialog::*rule)())
{
    box->setChecked(checked);
    (this->*rule)();
}

void SettingsDialog::loadSettings()
{
    // The proxy choices must load before the authentication box, because updateCredentialControls
    // reads useProxy_. When both NoProxy and UseProxy are true, the later call checks useProxy_,
    // the group unchecks noProxy_, and the proxy is used.
    loadRadio(noProxy_, proxyChoice_, settings_.NoProxy, &SettingsDialog::updateProxyControls);
    loadRadio(useProxy_, proxyChoice_, settings_.UseProxy, &SettingsDialog::updateProxyControls);
    loadCheck(useProxyAuthentication_, settings_.UseProxyAuthentication, &SettingsDialog::updateCredentialControls);
    proxyHost_->setText(QString::fromStdString(settings_.Host));
    proxyPort_->setText(QString::fromStdString(settings_.Port));
    proxyUserName_->setText(QString::fromStdString(settings_.UserName));
    proxyPassword_->setText(QString::fromStdString(settings_.Password));
    // When both export flags are false, both buttons end up unchecked. The folder field then stays
    // in its designed disabled state, because no rule runs.
    loadRadio(exportManually_, exportChoice_, settings_.ExportManually, &SettingsDialog::updateExportFolderControls);
    loadRadio(exportAutomatically_, exportChoice_, settings_.ExportAutomatic,
              &SettingsDialog::updateExportFolderControls);
    exportFolder_->setText(QString::fromStdString(settings_.ExportFolder));
    delayBetweenAds_->setValue(settings_.DelayBetweenAdsMs);
    // CleanUpLeads true selects index 0, "On".
    leadCleanUp_->setCurrentIndex(settings_.CleanUpLeads ? 0 : 1);
}

void SettingsDialog::updateProxyControls()
{
    // This follows useProxy_, not noProxy_, so with neither choice checked the proxy fields are
    // disabled.
    const bool proxy = useProxy_->isChecked();
    proxyHost_->setEnabled(proxy);
    proxyPort_->setEnabled(proxy);
    useProxyAuthentication_->setEnabled(proxy);
    updateCredentialControls();
}

void SettingsDialog::updateCredentialControls()
{
    // The credentials need both the proxy and the authentication box; unchecking the proxy
    // disables them even while the box stays checked.
    const bool credentials = useProxy_->isChecked() && useProxyAuthentication_->isChecked();
    proxyUserName_->setEnabled(credentials);
    proxyPassword_->setEnabled(credentials);
}

void SettingsDialog::updateExportFolderControls()
{
    // This tests the manual choice, so once this rule runs, a state with neither export choice
    // checked enables the folder field.
    const bool folder = !exportManually_->isChecked();
    exportFolder_->setEnabled(folder);
    browseButton_->setEnabled(folder);
}

void SettingsDialog::browseForExportFolder()
{
    // The dialog starts at the typed folder if it exists, otherwise at the documents folder, whose
    // lookup may throw.
    QString start = exportFolder_->text();
    if (!NamesExistingFolder(start)) {
        try {
            start = QString::fromStdString(GetMyDocumentsFolder());
        } catch (const std::exception&) {
            // Without a documents folder the dialog opens where it likes.
            start.clear();
        }
    }
    const QString chosen = chooseFolder_(this, QStringLiteral("Select folder"), start);
    // A cancelled choice leaves the typed folder as it was.
    if (!chosen.isEmpty())
        exportFolder_->setText(chosen);
}

void SettingsDialog::save()
{
    // The check applies only to automatic export; with manual export, any folder text is saved as
    // typed, even a missing folder.
    if (!NamesExistingFolder(exportFolder_->text()) && exportAutomatically_->isChecked()) {
        messages_.Show(QString::fromUtf8(kMissingFolderText), IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    // The values go straight into the caller's settings, before anything is written to disk.
    settings_.NoProxy = noProxy_->isChecked();
    settings_.UseProxy = useProxy_->isChecked();
    settings_.UseProxyAuthentication = useProxyAuthentication_->isChecked();
    settings_.Host = proxyHost_->text().toStdString();
    settings_.Port = proxyPort_->text().toStdString();
    settings_.UserName = proxyUserName_->text().toStdString();
    settings_.Password = proxyPassword_->text().toStdString();
    settings_.ExportManually = exportManually_->isChecked();
    settings_.ExportAutomatic = exportAutomatically_->isChecked();
    settings_.ExportFolder = exportFolder_->text().toStdString();
    settings_.DelayBetweenAdsMs = delayBetweenAds_->value();
    settings_.CleanUpLeads = leadCleanUp_->currentIndex() == 0;
    accept();
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen rather than on the main window.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

bool RunSettingsDialog(QWidget* parent, AppSettings& settings, const std::string& path, IMessageBox& messages)
{
    SettingsDialog dialog(settings, messages, parent);
    // Cancel returns false with the settings unchanged, because only save writes to them.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString reason;
    // When this fails, the settings in memory already hold the new values; only the file keeps the
    // old ones.
    if (SaveSettings(settings, path, &reason))
        return true;
    messages.Show(QStringLiteral("The settings could not be saved to %1: %2")
                      .arg(QDir::toNativeSeparators(QString::fromStdString(path)), reason),
                  IMessageBox::Warning, IMessageBox::Ok);
    return false;
}

} // namespace tessaly
