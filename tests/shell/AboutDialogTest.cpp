#include "gui/shell/AboutDialog.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace {

// The box's child `name`, of type T; a missing or mistyped control ends the
// test with its name rather than crashing it.
template <typename T>
T* Named(const QWidget& box, const char* name)
{
    T* child = box.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

TEST(AboutBoxTest, ShowsTheReleaseValues)
{
    tessaly::AboutDialog box;
    EXPECT_EQ(box.windowTitle(), "About Tessaly...");
    EXPECT_EQ(box.size(), QSize(520, 340));
    EXPECT_FALSE(Named<QLabel>(box, "productPicture")->pixmap().isNull());
    const QLabel* productName = Named<QLabel>(box, "productName");
    EXPECT_EQ(productName->text(), "Tessaly");
    EXPECT_TRUE(productName->font().bold());
    EXPECT_EQ(Named<QLabel>(box, "productVersion")->text(), "Product Version: 2.02");
    // Year and holder are empty in this release: only the fixed parts remain.
    EXPECT_EQ(Named<QLabel>(box, "copyrightNotice")->text(), QString::fromUtf8("Copyright \u00A9  "));
    EXPECT_TRUE(Named<QLabel>(box, "holderLink")->text().isEmpty());
    EXPECT_TRUE(Named<QLabel>(box, "aboutText")->text().isEmpty());
    EXPECT_EQ(Named<QPushButton>(box, "okButton")->text(), "Ok");
}

TEST(AboutBoxTest, OkClosesTheBox)
{
    tessaly::AboutDialog box;
    box.show();
    ASSERT_TRUE(box.isVisible());
    Named<QPushButton>(box, "okButton")->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// The link line hands its address to the opener the main window gives
// (the user's browser), not to Qt's own.
TEST(AboutBoxTest, TheLinkOpensThroughTheGivenOpener)
{
    QStringList opened;
    tessaly::AboutDialog box(nullptr, [&](const QString& url) { opened << url; });
    emit Named<QLabel>(box, "holderLink")->linkActivated(QStringLiteral("https://example.org/tessaly"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/tessaly")});
}

} // namespace
