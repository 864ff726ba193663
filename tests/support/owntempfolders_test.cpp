#include "support/owntempfolders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zuvo::test {
namespace {

// The guard every test program runs under: a test that changes the mode of
// the temporary folder it was given is named and fails the program, and each
// test gets a folder of its own inside the run's. Tried on a stand-in for the
// shared folder, never on the one this program was given.
TEST(OwnTempFolders, NamesATestThatChangesTheSharedFoldersMode)
{
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    const QByteArray given = qgetenv("TMPDIR");
    const QString shared = QDir(own.path()).filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const QByteArray sharedName = QFile::encodeName(shared);
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();

    struct Case {
        const char *why;
        unsigned modeDuringTest; // 0: left alone
        bool named;
    };
    const Case cases[] = {
        {"a test that leaves the folder alone", 0, false},
        {"a test that closes a sticky folder to others", 0700, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(::chmod(sharedName.constData(), 01777), 0);
        qputenv("TMPDIR", sharedName);
        {
            OwnTempFolders folders;
            folders.OnTestStart(test);
            const QString during = QDir::tempPath();
            EXPECT_TRUE(during.startsWith(shared + '/')) << "the test runs in a folder of its own";
            EXPECT_NE(during, shared);
            if (c.modeDuringTest) {
                ASSERT_EQ(::chmod(sharedName.constData(), c.modeDuringTest), 0);
            }
            folders.OnTestEnd(test);
            EXPECT_EQ(QDir::tempPath(), shared) << "the shared folder is given back after the test";
            EXPECT_EQ(folders.changedShared(), c.named);
        }
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
            << "the run's folder goes with the guard";
    }
    ::chmod(sharedName.constData(), 0700);
    qputenv("TMPDIR", given);
}

} // namespace
} // namespace zuvo::test
