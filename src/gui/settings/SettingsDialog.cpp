#include "gui/settings/SettingsDialog.h"

#include "core/settings/SettingsStore.h"
#include "core/toolkit/DesktopHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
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

const char* const SettingsDialog::kMissingFolderText =
    "You can't save your settings because the Export Folder don't exists.";

namespace {

QString DefaultChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

bool NamesExistingFolder(const QString& text)
{
    return !text.isEmpty() && QFileInfo(text).isDir();
}

} // namespace

SettingsDialog::SettingsDialog(AppSettings& settings, IMessageBox& messages, QWidget* parent)
    : QDialog(parent), settings_(settings), messages_(messages), chooseFolder_(DefaultChooseFolder)
{
    // A dialog that only its two buttons close: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Settings"));
    BuildControls();
    FormCreate();
}

void SettingsDialog::BuildControls()
{
    pageControl = new QTabWidget(this);

    // Connection tab.
    auto* connection = new QWidget;
    rbtNoProxy = new QRadioButton(QStringLiteral("Don't use proxy"));
    rbtProxy = new QRadioButton(QStringLiteral("Use this proxy:"));
    proxyGroup_ = new QButtonGroup(this);
    proxyGroup_->addButton(rbtNoProxy);
    proxyGroup_->addButton(rbtProxy);
    edtHost = new QLineEdit;
    edtPort = new QLineEdit(QStringLiteral("80"));
    // Typing is held to what the fetcher takes as a port (HttpFetcher::
    // ProxyPort): plain ASCII digits, 1 to 65535; no group separators or
    // locale digits, which would be saved as typed and then read as 80.
    auto* portValidator = new QIntValidator(1, 65535, edtPort);
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    portValidator->setLocale(plain);
    edtPort->setValidator(portValidator);
    chkAuthentification = new QCheckBox(QStringLiteral("Need Authentication"));
    edtUsername = new QLineEdit;
    edtPassword = new QLineEdit;
    edtPassword->setEchoMode(QLineEdit::Password);

    auto* proxyForm = new QFormLayout;
    proxyForm->addRow(QStringLiteral("Host:"), edtHost);
    proxyForm->addRow(QStringLiteral("Port:"), edtPort);
    auto* credentialsForm = new QFormLayout;
    credentialsForm->addRow(QStringLiteral("Username:"), edtUsername);
    credentialsForm->addRow(QStringLiteral("Password:"), edtPassword);
    // How fast a harvest asks the site for details pages: it belongs with
    // the other ways of reaching the web, and is always enabled.
    spnDelayBetweenAds = new QSpinBox;
    spnDelayBetweenAds->setRange(0, kMaxDelayBetweenAdsMs);
    spnDelayBetweenAds->setSingleStep(100);
    spnDelayBetweenAds->setValue(0);
    auto* paceForm = new QFormLayout;
    paceForm->addRow(QStringLiteral("Delay between ads (ms):"), spnDelayBetweenAds);

    auto* connectionLayout = new QVBoxLayout(connection);
    connectionLayout->addWidget(rbtNoProxy);
    connectionLayout->addWidget(rbtProxy);
    connectionLayout->addLayout(proxyForm);
    connectionLayout->addWidget(chkAuthentification);
    connectionLayout->addLayout(credentialsForm);
    connectionLayout->addSpacing(8);
    connectionLayout->addLayout(paceForm);
    connectionLayout->addStretch();

    // Data tab.
    auto* data = new QWidget;
    rbtExportManually = new QRadioButton(QStringLiteral("Export results manually"));
    rbtExportAutomatic = new QRadioButton(QStringLiteral("Export results automatically to a folder"));
    exportGroup_ = new QButtonGroup(this);
    exportGroup_->addButton(rbtExportManually);
    exportGroup_->addButton(rbtExportAutomatic);
    edtFolder = new QLineEdit;
    btnBrowse = new QPushButton(QStringLiteral("Browse"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnBrowse);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(rbtExportManually);
    dataLayout->addWidget(rbtExportAutomatic);
    dataLayout->addLayout(folderRow);
    dataLayout->addStretch();

    pageControl->addTab(connection, QStringLiteral("Connection"));
    pageControl->addTab(data, QStringLiteral("Data"));

    btnSave = new QPushButton(QStringLiteral("Save"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edtFolder->setMinimumWidth(320);

    // Designed states, before any value is loaded.
    rbtNoProxy->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{edtHost, edtPort, chkAuthentification, edtUsername,
                                                     edtPassword, edtFolder, btnBrowse})
        w->setEnabled(false);
    rbtExportManually->setChecked(true);

    connect(rbtNoProxy, &QRadioButton::clicked, this, &SettingsDialog::rbtNoProxyClick);
    connect(rbtProxy, &QRadioButton::clicked, this, &SettingsDialog::rbtProxyClick);
    connect(chkAuthentification, &QCheckBox::clicked, this, &SettingsDialog::chkAuthentificationClick);
    connect(rbtExportManually, &QRadioButton::clicked, this, &SettingsDialog::rbtExportManuallyClick);
    connect(rbtExportAutomatic, &QRadioButton::clicked, this, &SettingsDialog::rbtExportAutomaticClick);
    connect(btnBrowse, &QPushButton::clicked, this, &SettingsDialog::btnBrowseClick);
    connect(btnSave, &QPushButton::clicked, this, &SettingsDialog::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &SettingsDialog::btnCancelClick);
}

void SettingsDialog::SetRadio(QRadioButton* radio, QButtonGroup* group, bool checked,
                            void (SettingsDialog::*handler)())
{
    if (checked) {
        radio->setChecked(true);
        (this->*handler)();
        return;
    }
    // An exclusive group refuses to uncheck its checked button; a file may
    // still ask for neither choice of a group.
    group->setExclusive(false);
    radio->setChecked(false);
    group->setExclusive(true);
}

void SettingsDialog::SetCheck(QCheckBox* box, bool checked, void (SettingsDialog::*handler)())
{
    box->setChecked(checked);
    (this->*handler)();
}

void SettingsDialog::FormCreate()
{
    SetRadio(rbtNoProxy, proxyGroup_, settings_.NoProxy, &SettingsDialog::rbtNoProxyClick);
    SetRadio(rbtProxy, proxyGroup_, settings_.UseProxy, &SettingsDialog::rbtProxyClick);
    SetCheck(chkAuthentification, settings_.Authentification, &SettingsDialog::chkAuthentificationClick);
    edtHost->setText(QString::fromStdString(settings_.Host));
    edtPort->setText(QString::fromStdString(settings_.Port));
    edtUsername->setText(QString::fromStdString(settings_.UserName));
    edtPassword->setText(QString::fromStdString(settings_.Password));
    SetRadio(rbtExportManually, exportGroup_, settings_.ExportManually, &SettingsDialog::rbtExportManuallyClick);
    SetRadio(rbtExportAutomatic, exportGroup_, settings_.ExportAutomatic, &SettingsDialog::rbtExportAutomaticClick);
    edtFolder->setText(QString::fromStdString(settings_.ExportFolder));
    spnDelayBetweenAds->setValue(settings_.DelayBetweenAdsMs);
}

void SettingsDialog::ApplyProxyRule()
{
    const bool proxy = rbtProxy->isChecked();
    edtHost->setEnabled(proxy);
    edtPort->setEnabled(proxy);
    chkAuthentification->setEnabled(proxy);
    ApplyCredentialsRule();
}

void SettingsDialog::ApplyCredentialsRule()
{
    const bool credentials = rbtProxy->isChecked() && chkAuthentification->isChecked();
    edtUsername->setEnabled(credentials);
    edtPassword->setEnabled(credentials);
}

void SettingsDialog::ApplyFolderRule()
{
    const bool folder = !rbtExportManually->isChecked();
    edtFolder->setEnabled(folder);
    btnBrowse->setEnabled(folder);
}

void SettingsDialog::rbtNoProxyClick() { ApplyProxyRule(); }
void SettingsDialog::rbtProxyClick() { ApplyProxyRule(); }
void SettingsDialog::chkAuthentificationClick() { ApplyCredentialsRule(); }
void SettingsDialog::rbtExportManuallyClick() { ApplyFolderRule(); }
void SettingsDialog::rbtExportAutomaticClick() { ApplyFolderRule(); }

void SettingsDialog::btnBrowseClick()
{
    QString start = edtFolder->text();
    if (!NamesExistingFolder(start)) {
        try {
            start = QString::fromStdString(GetMyDocumentsFolder());
        } catch (const std::exception&) {
            // Without a documents folder the dialog opens where it likes.
            start.clear();
        }
    }
    const QString chosen = chooseFolder_(this, QStringLiteral("Select folder"), start);
    if (!chosen.isEmpty())
        edtFolder->setText(chosen);
}

void SettingsDialog::btnSaveClick()
{
    if (!NamesExistingFolder(edtFolder->text()) && rbtExportAutomatic->isChecked()) {
        messages_.Show(QString::fromUtf8(kMissingFolderText), IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    settings_.NoProxy = rbtNoProxy->isChecked();
    settings_.UseProxy = rbtProxy->isChecked();
    settings_.Authentification = chkAuthentification->isChecked();
    settings_.Host = edtHost->text().toStdString();
    settings_.Port = edtPort->text().toStdString();
    settings_.UserName = edtUsername->text().toStdString();
    settings_.Password = edtPassword->text().toStdString();
    settings_.ExportManually = rbtExportManually->isChecked();
    settings_.ExportAutomatic = rbtExportAutomatic->isChecked();
    settings_.ExportFolder = edtFolder->text().toStdString();
    settings_.DelayBetweenAdsMs = spnDelayBetweenAds->value();
    accept();
}

void SettingsDialog::btnCancelClick() { reject(); }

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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString reason;
    if (SaveSettings(settings, path, &reason))
        return true;
    messages.Show(QStringLiteral("The settings could not be saved to %1: %2")
                      .arg(QDir::toNativeSeparators(QString::fromStdString(path)), reason),
                  IMessageBox::Warning, IMessageBox::Ok);
    return false;
}

} // namespace tessaly
