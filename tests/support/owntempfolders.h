#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace zuvo::test {

// Gives each test a temporary folder of its own: while it runs, TMPDIR names
// a new folder inside the run's folder, so every QTemporaryDir, every support
// folder made in one and every folder above those lies inside the test's own
// folder, and nothing a test makes private or removes is shared with other
// programs. After each test the shared temporary folder's mode is checked: a
// test that changed it is named, and the program fails. The run's folder goes
// when the program ends (leaveNothing, once the work the tests started is
// done: a job still writing there would make it again).
class OwnTempFolders : public ::testing::EmptyTestEventListener {
public:
    OwnTempFolders() : m_shared(QDir::tempPath())
    {
        // Set once before any thread starts, so each later change only swaps
        // the value of a variable that is already there.
        qputenv("TMPDIR", QFile::encodeName(m_shared));
    }
    ~OwnTempFolders() override
    {
        leaveNothing();
        qputenv("TMPDIR", QFile::encodeName(m_shared));
    }

    // Removes the run's folder; false, told on stderr, when it stays.
    bool leaveNothing()
    {
        if (m_run.isEmpty() || (QDir(m_run).removeRecursively() && !QFileInfo::exists(m_run)))
            return true;
        std::fprintf(stderr, "the tests' temporary folder %s could not be removed\n", qPrintable(m_run));
        return false;
    }

    // Whether a test changed the shared temporary folder's mode.
    bool changedShared() const { return m_changedShared; }

    void OnTestStart(const ::testing::TestInfo &test) override
    {
        m_sharedMode = modeOf(m_shared);
        if (m_run.isEmpty()) {
            QByteArray name = QFile::encodeName(QDir(m_shared).filePath("zuvo-tests-XXXXXX"));
            if (::mkdtemp(name.data()))
                m_run = QFile::decodeName(name);
        }
        if (m_run.isEmpty())
            return; // the test runs in the shared folder; its mode is still checked
        const QString own = QDir(m_run).filePath(
            QString::fromUtf8(test.test_suite_name()) + '.' + QString::fromUtf8(test.name()).replace('/', '_'));
        if (QDir().mkpath(own))
            qputenv("TMPDIR", QFile::encodeName(own));
    }

    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        qputenv("TMPDIR", QFile::encodeName(m_shared));
        const unsigned after = modeOf(m_shared);
        if (after != m_sharedMode) {
            m_changedShared = true;
            std::fprintf(stderr, "%s.%s changed the mode of the temporary folder %s from %o to %o\n",
                         test.test_suite_name(), test.name(), qPrintable(m_shared), m_sharedMode, after);
        }
    }

private:
    static unsigned modeOf(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    QString m_shared; // the temporary folder the program was started with
    QString m_run; // this run's folder in it, made at the first test
    unsigned m_sharedMode = 0;
    bool m_changedShared = false;
};

} // namespace zuvo::test
