// Replacing a file atomically: content, permissions, links and failures.

#include "core/toolkit/AtomicFile.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace tessaly {
namespace {

// Returns a marker text when the file cannot be opened, so a missing file never compares equal to
// an expected content, not even to an empty one.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
}

void WriteBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper, so the test goes on after a
    // failed open; Truncate makes sure no earlier, longer content survives.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
}

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    // Masking with 0777 keeps only the permission bits and drops the file type. A failed stat
    // gives 0, which matches none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would make
    // the one-name comparisons fail.
    QStringList Entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ReplacesTheContentInPiecesAndLeavesNothingElse)
{
    const QString path = dir.filePath("out.txt");
    // The old content is longer than the new one, so a commit that overwrote in place without
    // truncating would leave a tail and fail the check at the end.
    WriteBytes(path, "an old content that is longer than the new one");
    AtomicFile file(path);
    QString error;
    ASSERT_TRUE(file.Open(&error)) << error.toStdString();
    ASSERT_TRUE(file.Write("first,", &error));
    // Nothing shows under the name before the commit.
    EXPECT_EQ(ReadAll(path), "an old content that is longer than the new one");
    // The explicit length of 8 keeps the embedded NUL, which a plain literal would end at; 6 bytes
    // plus 8 bytes give the 14 checked below.
    ASSERT_TRUE(file.Write(std::string_view("nul\0kept", 8), &error));
    ASSERT_TRUE(file.Commit(&error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), std::string("first,nul\0kept", 14));
    EXPECT_EQ(Entries(), QStringList{"out.txt"});
}

TEST_F(AtomicFileTest, PermissionsAreTheCallersOrTheReplacedFilesOrTheUsualOnes)
{
    // A fixed umask of 022 makes the expected mode of a new file 0644 on any machine; it is put
    // back once the saves are done.
    const mode_t oldMask = ::umask(022);
    const QString secret = dir.filePath("secret.dat");
    const QString kept = dir.filePath("kept.csv");
    const QString fresh = dir.filePath("fresh.csv");
    WriteBytes(secret, "old");
    ASSERT_TRUE(
        QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    WriteBytes(kept, "old");
    ::chmod(QFile::encodeName(kept).constData(), 0640);

    // The three saves cover the three sources of permissions: owner read and write given by the
    // caller (0600, replacing the old 0604), the mode of the file being replaced (0640), and for a
    // new file 0666 masked by 022, which is 0644.
    EXPECT_TRUE(SaveFileAtomically(secret, "password", nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(SaveFileAtomically(kept, "new"));
    EXPECT_TRUE(SaveFileAtomically(fresh, "new"));
    ::umask(oldMask);

    EXPECT_EQ(ModeOf(secret), 0600u);
    EXPECT_EQ(ModeOf(kept), 0640u);
    EXPECT_EQ(ModeOf(fresh), 0644u);
    EXPECT_EQ(ReadAll(secret), "password");
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndStaysALink)
{
    const QString target = dir.filePath("target.csv");
    const QString link = dir.filePath("link.csv");
    WriteBytes(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    // Saving through the link must change the target's content and leave the link in place rather
    // than swap in a regular file under its name.
    ASSERT_TRUE(SaveFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(target), "new");
}

TEST_F(AtomicFileTest, AFailureKeepsTheOldFileAndSaysWhy)
{
    const QString path = dir.filePath("out.txt");
    WriteBytes(path, "previous");
    QString error;
    {
        testing::FileSizeLimit limit(4096);
        // With `limit` in scope the 100000-byte save is expected to fail; the old content and a
        // lone directory entry show that nothing was half-replaced.
        EXPECT_FALSE(SaveFileAtomically(path, std::string(100000, 'x'), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), "previous");
    EXPECT_EQ(Entries(), QStringList{"out.txt"});

    error.clear();
    // The parent directory does not exist, so the save fails and must still give a message.
    EXPECT_FALSE(SaveFileAtomically(dir.filePath("missing/out.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());

    // Abandoned before the commit.
    {
        // The file is destroyed without Commit: the old content must stay and no temporary may be
        // left behind.
        AtomicFile file(path);
        ASSERT_TRUE(file.Open(&error));
        ASSERT_TRUE(file.Write("half", &error));
    }
    EXPECT_EQ(ReadAll(path), "previous");
    EXPECT_EQ(Entries(), QStringList{"out.txt"});
}

} // namespace
} // namespace tessaly
