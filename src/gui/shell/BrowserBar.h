#pragma once
// The bar over the embedded browser: moving about, and an address to go to.

#include <QWidget>

#include <string>

class QPushButton;

namespace tessaly {

class AddressField;

class BrowserBar : public QWidget {
    Q_OBJECT
public:
    explicit BrowserBar(QWidget* parent = nullptr);

    std::string addressText() const;
    // The browser's address after each navigation.
    void setAddressText(const QString& text);

signals:
    void homeClicked();
    void backClicked();
    void forwardClicked();
    void stopClicked();
    void reloadClicked();
    // Go, or Enter in the address field.
    void goClicked();

private:
    AddressField* address_ = nullptr;
};

} // namespace tessaly
