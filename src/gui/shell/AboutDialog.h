#pragma once
// The About box: product picture, name, version, free text, notice line and
// the holder's link. The controls are private and carry object names, by
// which tests find them.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace tessaly {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // openUrl opens the link line's address (the main window passes
    // OpenUrlInBrowser); QDesktopServices when empty.
    explicit AboutDialog(QWidget* parent = nullptr, std::function<void(const QString& url)> openUrl = {});

private:
    void showReleaseValues();
    void openLink(const QString& url);

    std::function<void(const QString&)> openUrl_;
    QLabel* productPicture_;
    QLabel* productName_;
    QLabel* productVersion_;
    QLabel* aboutText_;
    QLabel* copyrightNotice_;
    QLabel* holderLink_;
    QPushButton* okButton_;
};

} // namespace tessaly
