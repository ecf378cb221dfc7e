#pragma once
// The settings dialog: proxy use and credentials on one tab, the export mode
// and folder and the lead clean-up on the other. It edits the in-memory record only; writing the
// file is left to the caller (RunSettingsDialog).
//
// The controls are private; each carries an object name, which is how tests
// and accessibility tools find them.

#include "core/host/WindowHost.h"
#include "core/settings/AppSettings.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tessaly {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a folder: (parent, title, start folder) -> chosen folder, or
    // empty when the user cancelled.
    using FolderChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    SettingsDialog(AppSettings& settings, IMessageBox& messages, QWidget* parent = nullptr);

    // Replaces the folder dialog (tests answer it).
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    static const char* const kMissingFolderText;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void loadSettings();
    // The enabling rules: the proxy fields follow the proxy choice, the
    // credentials also the authentication box, the folder the export mode.
    void updateProxyControls();
    void updateCredentialControls();
    void updateExportFolderControls();
    void browseForExportFolder();
    void save();
    // Loading a value into a check control behaves like the controls the
    // dialog was designed with: a radio button set to true unchecks its group
    // and applies its enabling rule, set to false applies nothing; a check
    // box applies its rule either way.
    void loadRadio(QRadioButton* radio, QButtonGroup* group, bool checked, void (SettingsDialog::*rule)());
    void loadCheck(QCheckBox* box, bool checked, void (SettingsDialog::*rule)());

    AppSettings& settings_;
    IMessageBox& messages_;
    FolderChooser chooseFolder_;

    QTabWidget* pages_ = nullptr;
    QRadioButton* noProxy_ = nullptr;
    QRadioButton* useProxy_ = nullptr;
    QButtonGroup* proxyChoice_ = nullptr;
    QLineEdit* proxyHost_ = nullptr;
    QLineEdit* proxyPort_ = nullptr;
    QCheckBox* useProxyAuthentication_ = nullptr;
    QLineEdit* proxyUserName_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    QSpinBox* delayBetweenAds_ = nullptr;
    QRadioButton* exportManually_ = nullptr;
    QRadioButton* exportAutomatically_ = nullptr;
    QButtonGroup* exportChoice_ = nullptr;
    QLineEdit* exportFolder_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QComboBox* leadCleanUp_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Runs the dialog modally on `settings`; when it closes with Save, writes
// the file at `path`. A write failure is shown with `messages` as a warning
// naming the file and the reason; the record keeps the new values.
// Returns true when the settings were saved to the file.
bool RunSettingsDialog(QWidget* parent, AppSettings& settings, const std::string& path, IMessageBox& messages);

} // namespace tessaly
