/*
 * Builds a 48-pixel bar of five auto-raise tool buttons, followed by an address label, the address
 * field and a Go button. Every click is re-emitted as one of BrowserBar's own signals for the main
 * window to route.
 */
#include "gui/shell/BrowserBar.h"

#include "gui/shell/AddressField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace tessaly {

BrowserBar::BrowserBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(48);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    struct ToolButton {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
        void (BrowserBar::*clicked)();
    };
    // Each row gives a button its object name, its standard style icon, its tooltip and the
    // BrowserBar signal that its click is forwarded to. Adding a row adds a button at that place,
    // left to right.
    const ToolButton toolButtons[] = {
        {"browserHome", QStyle::SP_DirHomeIcon, "Go to Home Page", &BrowserBar::homeClicked},
        {"browserBack", QStyle::SP_ArrowBack, "Go Back", &BrowserBar::backClicked},
        {"browserForward", QStyle::SP_ArrowForward, "Go Forward", &BrowserBar::forwardClicked},
        {"browserStop", QStyle::SP_BrowserStop, "Stop", &BrowserBar::stopClicked},
        {"browserReload", QStyle::SP_BrowserReload, "Refresh", &BrowserBar::reloadClicked},
    };
    for (const ToolButton& t : toolButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf8(t.name));
        button->setIcon(style()->standardIcon(t.icon));
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(32, 32);
        button->setToolTip(QString::fromUtf8(t.hint));
        button->setAutoRaise(true);
        layout->addWidget(button);
        // Connecting a signal to a signal re-emits it, so BrowserBar needs no slots.
        connect(button, &QToolButton::clicked, this, t.clicked);
    }
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Address:"), this));
    address_ = new AddressField(this);
    address_->setObjectName(QStringLiteral("address"));
    layout->addWidget(address_, 1);
    auto* go = new QPushButton(QStringLiteral("Go"), this);
    go->setObjectName(QStringLiteral("go"));
    layout->addWidget(go);

    // Enter in the field and the Go button both end in goClicked, and the receiver reads the text
    // through addressText.
    connect(address_, &AddressField::goRequested, this, &BrowserBar::goClicked);
    connect(go, &QPushButton::clicked, this, &BrowserBar::goClicked);
}

std::string BrowserBar::addressText() const
{
    // Converted to UTF-8 for the std::string callers.
    return address_->text().toStdString();
}

void BrowserBar::setAddressText(const QString& text)
{
    address_->setText(text);
}

} // namespace tessaly
