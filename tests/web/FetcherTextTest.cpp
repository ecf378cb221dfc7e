// The fetcher's pure pieces: body text conversion and the proxy settings.

#include "core/web/HttpFetcher.h"

#include <gtest/gtest.h>

#include <QNetworkProxy>

namespace tessaly {
namespace {

// Wraps both C strings in QByteArray, so input stops at the first NUL; NulBytesSurvive therefore
// builds its array with an explicit length.
std::string Utf8(const char* bytes, const char* contentType)
{
    return HttpFetcher::BodyToUtf8(QByteArray(bytes), QByteArray(contentType));
}

// The charset parameter picks the decoder: case, blanks around '=', quotes and later parameters do
// not matter. For example, latin1, ISO-8859-1 and Windows-1252 all turn byte E9 into é, which is
// C3 A9 in UTF-8.
TEST(FetcherText, DeclaredCharsetDecides)
{
    EXPECT_EQ(Utf8("caf\xe9", "text/html; charset=iso-8859-1"), "caf\xc3\xa9");
    EXPECT_EQ(Utf8("caf\xe9", "text/html;charset=\"Windows-1252\""), "caf\xc3\xa9");
    EXPECT_EQ(Utf8("caf\xe9", "text/html; Charset = latin1 ; x=y"), "caf\xc3\xa9");
    // Latin-1 pages with bytes 0x80-0x9F mean the Windows characters.
    EXPECT_EQ(Utf8("\x93q\x94", "text/html; charset=ISO-8859-1"), "\xe2\x80\x9cq\xe2\x80\x9d");
    // Valid UTF-8 under a UTF-8 charset comes back byte for byte.
    EXPECT_EQ(Utf8("caf\xc3\xa9", "text/html; charset=utf-8"), "caf\xc3\xa9");
    // Declared UTF-8 that is not: broken bytes become U+FFFD.
    EXPECT_EQ(Utf8("caf\xe9", "text/html; charset=UTF-8"), "caf\xef\xbf\xbd");
    // A single-byte Cyrillic charset: each input byte becomes a two-byte UTF-8 letter, so two
    // bytes grow to four.
    EXPECT_EQ(Utf8("\xc1\xc2", "text/html; charset=koi8-r"), "\xd0\xb0\xd0\xb1");
}

// With no usable charset, a body that is valid UTF-8 is kept as is; otherwise every byte is read
// as Windows-1252.
TEST(FetcherText, WithoutACharsetUtf8IsKeptAndTheRestIsWindows1252)
{
    EXPECT_EQ(Utf8("plain ascii", "text/html"), "plain ascii");
    EXPECT_EQ(Utf8("caf\xc3\xa9", ""), "caf\xc3\xa9");
    // Each high byte becomes one character: E9 gives two UTF-8 bytes, 80 gives three (E2 82 AC),
    // 9F and FF give two each.
    EXPECT_EQ(Utf8("caf\xe9 \x80 \x9f \xff", "text/html"), "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8 \xc3\xbf");
    // An overlong form is not valid UTF-8.
    EXPECT_EQ(Utf8("\xc0\xaf", "text/html"), "\xc3\x80\xc2\xaf");
    // A charset nobody knows counts as none.
    EXPECT_EQ(Utf8("caf\xe9", "text/html; charset=x-unknown-thing"), "caf\xc3\xa9");
    // Valid UTF-8 under an unknown charset is kept, just as with no charset at all.
    EXPECT_EQ(Utf8("caf\xc3\xa9", "text/html; charset=x-unknown-thing"), "caf\xc3\xa9");
}

TEST(FetcherText, NulBytesSurvive)
{
    // The length 3 keeps the NUL and the 'b'; built from the plain literal, the array would end
    // after 'a'.
    const QByteArray bytes("a\0b", 3);
    EXPECT_EQ(HttpFetcher::BodyToUtf8(bytes, "text/html"), std::string("a\0b", 3));
}

// Only a whole decimal number from 1 to 65535 is accepted, after trimming blanks; a leading '+' or
// leading zeros are allowed. Anything else gives 80, including numbers that a 16-bit cast would
// wrap into range: 65536 would wrap to 0 and 70000 to 4464.
TEST(FetcherProxy, PortTextThatIsNoPortNumberGivesPort80)
{
    struct Case {
        const char* text;
        quint16 port;
    };
    const Case cases[] = {
        {"3128", 3128},
        {" 8080 ", 8080},
        {"\t8080\r\n", 8080},
        {"+8080", 8080},
        {"1", 1},
        {"65535", 65535},
        {"003128", 3128},
        // Not a whole number.
        {"", 80},
        {"   ", 80},
        {"abc", 80},
        {"80a", 80},
        {"8.5", 80},
        {"1,080", 80},
        {"0x50", 80},
        {"99999999999999999999", 80},
        // A whole number, but no port: not wrapped round to another one.
        {"0", 80},
        {"-1", 80},
        {"-8080", 80},
        {"65536", 80},
        {"70000", 80},
        {"3000000000", 80},
        {"2147483647", 80},
        {"-2147483648", 80},
    };
    // The quoted text is streamed after a failed check, so the failing case is named.
    for (const Case& c : cases)
        EXPECT_EQ(HttpFetcher::ProxyPort(c.text), c.port) << '"' << c.text << '"';
}

// With UseProxy false the result is NoProxy whatever the other fields hold. With it true, an HTTP
// proxy gets the host and the parsed port, and credentials only when UseProxyAuthentication is
// set.
TEST(FetcherProxy, ProxyFollowsTheSettings)
{
    AppSettings settings;
    settings.Host = "proxy.example";
    settings.Port = "3128";
    settings.UserName = "user";
    settings.Password = "secret";
    settings.UseProxyAuthentication = true;

    settings.UseProxy = false;
    EXPECT_EQ(HttpFetcher::ProxyFor(settings).type(), QNetworkProxy::NoProxy);

    settings.UseProxy = true;
    QNetworkProxy proxy = HttpFetcher::ProxyFor(settings);
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), "proxy.example");
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), "user");
    EXPECT_EQ(proxy.password(), "secret");

    // The proxy stays on, but with authentication off the user and password must be dropped even
    // though the settings still hold them.
    settings.UseProxyAuthentication = false;
    proxy = HttpFetcher::ProxyFor(settings);
    EXPECT_TRUE(proxy.user().isEmpty());
    EXPECT_TRUE(proxy.password().isEmpty());
}

} // namespace
} // namespace tessaly
