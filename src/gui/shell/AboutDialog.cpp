/*
 * Builds a fixed-size About dialog with a painted picture panel on the left, a text panel on the
 * right and an Ok button under both that accepts the dialog. The constructor creates and names
 * every label, sets their formats and layout, then has showReleaseValues fill them from the
 * ProductInfo constants. A click on the link line goes through openLink, which hands the address
 * to the injected opener or to QDesktopServices.
 */
#include "gui/shell/AboutDialog.h"

#include "core/update/ProductInfo.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The product picture: a field of tiles with the product's initial, drawn
// here rather than stored as an image file.
QPixmap ProductPicture()
{
    // Paints a 204 by 278 pixmap in three layers: a vertical gradient from the first colour at the
    // top to the second at the bottom, a grid of translucent rounded tiles, and one large centred
    // letter.
    const QSize size(204, 278);
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    background.setColorAt(1, QColor(0x0b, 0x1d, 0x33));
    p.fillRect(picture.rect(), background);
    const int tile = 34;
    // Tiles are 34 pixels with a 3-pixel inset on each side. A row or column is drawn while its
    // start lies inside the picture, so there are 6 columns (the sixth ends exactly at 204) and 9
    // rows (the ninth starts at 272 and is clipped).
    for (int row = 0; row * tile < size.height(); ++row) {
        for (int col = 0; col * tile < size.width(); ++col) {
            // The opacity takes one of five steps from 20 to 68. For row 1, column 2 the sum is 7
            // + 26 = 33, and 33 % 5 = 3, so alpha is 20 + 36 = 56.
            const int alpha = 20 + ((row * 7 + col * 13) % 5) * 12;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, alpha));
            p.drawRoundedRect(QRectF(col * tile + 3, row * tile + 3, tile - 6, tile - 6), 4, 4);
        }
    }
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(120);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 230));
    // Only the first character of ProductName is drawn, so an empty name draws no letter.
    p.drawText(picture.rect(), Qt::AlignCenter, QString::fromLatin1(ProductName).left(1));
    return picture;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent, std::function<void(const QString&)> openUrl)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openUrl_(std::move(openUrl)),
      productPicture_(new QLabel(this)),
      productName_(new QLabel(this)),
      productVersion_(new QLabel(this)),
      aboutText_(new QLabel(this)),
      copyrightNotice_(new QLabel(this)),
      holderLink_(new QLabel(this)),
      okButton_(new QPushButton(QStringLiteral("Ok"), this))
{
    setObjectName(QStringLiteral("aboutDialog"));
    productPicture_->setObjectName(QStringLiteral("productPicture"));
    productName_->setObjectName(QStringLiteral("productName"));
    productVersion_->setObjectName(QStringLiteral("productVersion"));
    aboutText_->setObjectName(QStringLiteral("aboutText"));
    copyrightNotice_->setObjectName(QStringLiteral("copyrightNotice"));
    holderLink_->setObjectName(QStringLiteral("holderLink"));
    okButton_->setObjectName(QStringLiteral("okButton"));

    productPicture_->setPixmap(ProductPicture());
    productPicture_->setAlignment(Qt::AlignCenter);
    QFont bold = productName_->font();
    bold.setBold(true);
    productName_->setFont(bold);
    aboutText_->setWordWrap(true);
    // The plain-text labels show the product strings literally, so characters such as < or & are
    // never read as markup.
    aboutText_->setTextFormat(Qt::PlainText);
    aboutText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    copyrightNotice_->setTextFormat(Qt::PlainText);
    productName_->setTextFormat(Qt::PlainText);
    productVersion_->setTextFormat(Qt::PlainText);
    // Only the link line is rich text. Its link is activated by mouse or keyboard and is routed to
    // openLink through linkActivated.
    holderLink_->setTextFormat(Qt::RichText);
    holderLink_->setCursor(Qt::PointingHandCursor);
    holderLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(holderLink_, &QLabel::linkActivated, this, &AboutDialog::openLink);

    auto* picturePanel = new QFrame(this);
    picturePanel->setObjectName(QStringLiteral("picturePanel"));
    picturePanel->setFrameShape(QFrame::StyledPanel);
    auto* pictureLayout = new QVBoxLayout(picturePanel);
    pictureLayout->addWidget(productPicture_, 0, Qt::AlignCenter);

    auto* textPanel = new QFrame(this);
    textPanel->setObjectName(QStringLiteral("textPanel"));
    textPanel->setFrameShape(QFrame::StyledPanel);
    auto* textLayout = new QVBoxLayout(textPanel);
    textLayout->addWidget(productName_);
    textLayout->addWidget(productVersion_);
    textLayout->addWidget(aboutText_, 1);
    textLayout->addWidget(copyrightNotice_);
    textLayout->addWidget(holderLink_);

    auto* panels = new QHBoxLayout;
    panels->addWidget(picturePanel);
    panels->addWidget(textPanel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // The labels are filled after the layout exists, and the fixed size then keeps the dialog from
    // being resized.
    showReleaseValues();
    setFixedSize(520, 340);
}

void AboutDialog::openLink(const QString& url)
{
    // An empty openUrl_ falls back to the desktop's default handler for the address.
    if (openUrl_)
        openUrl_(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

void AboutDialog::showReleaseValues()
{
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(ProductName) + QStringLiteral("..."));
    productName_->setText(QString::fromUtf8(ProductName));
    productVersion_->setText(QStringLiteral("Product Version: ") + QString::fromUtf8(ProductVersion));
    // The notice line: its fixed parts around the year and the holder.
    copyrightNotice_->setText(QStringLiteral("Copyright \u00A9 ") + QString::fromUtf8(NoticeYear) +
                              QStringLiteral(" ") + QString::fromUtf8(NoticeHolder));
    const QString url = QString::fromUtf8(NoticeUrl);
    // The address is HTML-escaped both as the href and as the shown text, so quotes or angle
    // brackets in it cannot break the anchor. An empty NoticeUrl leaves the line blank.
    holderLink_->setText(url.isEmpty()
                             ? QString()
                             : QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
    // The free text keeps its line breaks (CR LF, LF or CR).
    QString text = QString::fromUtf8(AboutText);
    // CR LF pairs must be replaced before lone CRs: in the other order "a\r\nb" would become
    // "a\n\nb", a doubled break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    aboutText_->setText(text);
}

} // namespace tessaly
