/*
 * Tests the host entry helpers in this process and the built program from outside: decoding the
 * command line into strings, the window identity set on the application, and how the program
 * behaves without a usable display or across a start and a close. The argument and display-choice
 * tests call the functions directly. The display and teardown tests start the program named by
 * ZUVO_APP_PROGRAM as a child process with a tailored environment and judge it by its exit status,
 * exit code and output. The test that changes this process's own environment puts back what it
 * found.
 */
#include "host/hostentry.h"

#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zuvo::commandLineArgsUtf8;

// Each argument is decoded on its own, so a bad byte sequence empties only its own slot and keeps
// the positions of the arguments after it; every expected list is one entry shorter than argv
// because the first entry is dropped.
TEST(HostArguments, UndecodableArgumentsBecomeEmptyInTheirPlace)
{
    struct Case {
        const char *why;
        std::vector<const char *> argv; // with the program name first
        QStringList expected;
    };
    const Case cases[] = {
        {"the program name never reaches the app; spaces stay inside one argument",
         {"ZuvoPDFDesk", "a.pdf", "b c.pdf", "\xff.pdf", "z.pdf"},
         {"a.pdf", "b c.pdf", "", "z.pdf"}},
        {"UTF-8 decodes as such", {"ZuvoPDFDesk", "r\xc3\xa9sum\xc3\xa9.pdf"}, {QString::fromUtf8("résumé.pdf")}},
        {"an encoded surrogate and an overlong slash are not UTF-8",
         {"ZuvoPDFDesk", "\xed\xa0\x80.pdf", "\xc0\xaf.pdf", "ok.pdf"},
         {"", "", "ok.pdf"}},
        {"a cut-off sequence at the end fails only its own argument", {"ZuvoPDFDesk", "a\xc3", "b"}, {"", "b"}},
        {"a leading byte-order mark is kept, not eaten",
         {"ZuvoPDFDesk", "\xef\xbb\xbfx.pdf"},
         {QString(QChar(0xfeff)) + "x.pdf"}},
        {"an empty argument stays", {"ZuvoPDFDesk", "", "a.pdf"}, {"", "a.pdf"}},
        {"nothing after the program name", {"ZuvoPDFDesk"}, {}},
    };
    // argv.size() includes the program name, matching the argc a real main would pass.
    for (const Case &c : cases)
        EXPECT_EQ(commandLineArgsUtf8(int(c.argv.size()), c.argv.data()), c.expected) << c.why;
}

TEST(HostWindow, CarriesTheLogoAndTheDesktopFileName)
{
    // Called first because the desktop file name and the icon are read back from QGuiApplication's
    // static state.
    zuvo::applyWindowIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "app.zuvopdf.ZuvoPDFDesk");
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    // A non-null icon can still fail to render, so a 64-pixel pixmap is asked for as well.
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(64).isNull());
}

TEST(HostDisplay, WithoutADisplayOrWithOneThatIsNotThereTheProgramEndsWithOneLine)
{
    const struct {
        const char *display; // null: none set
        const char *line;
    } cases[] = {
        {nullptr, "no display found"},
        {":9999", "cannot open display :9999"}, // no X server there: Qt would abort
    };
    for (const auto &c : cases) {
        // Starts from the real environment but removes every variable that could choose a platform
        // or display, so only the case's DISPLAY, if any, reaches the child.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert("DISPLAY", c.display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ZUVO_APP_PROGRAM, {"a.pdf"});
        // Waits up to a minute, so a hang fails the assertion instead of blocking the run.
        ASSERT_TRUE(process.waitForFinished(60000));
        // NormalExit rules out a crash or abort; exactly one newline in standard error means the
        // one message line and nothing else.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.line;
        EXPECT_EQ(process.exitCode(), 1) << c.line;
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(err.count('\n'), 1) << err.constData();
        EXPECT_TRUE(err.contains(c.line)) << err.constData();
    }
}

TEST(HostDisplay, APlatformOnTheCommandLineIsADisplayChoice)
{
    // hasDisplayChoice reads this process's live environment, so the three variables are saved and
    // cleared first; a null saved value means the variable was unset and it is unset again rather
    // than set to empty.
    const char *names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    QList<QByteArray> saved;
    for (const char *name : names) {
        saved.append(qgetenv(name));
        qunsetenv(name);
    }
    const char *plain[] = {"ZuvoPDFDesk", "a.pdf"};
    const char *withPlatform[] = {"ZuvoPDFDesk", "-platform", "offscreen", "a.pdf"};
    const char *dangling[] = {"ZuvoPDFDesk", "-platform"};
    EXPECT_FALSE(zuvo::hasDisplayChoice(2, plain));
    EXPECT_TRUE(zuvo::hasDisplayChoice(4, withPlatform));
    // A -platform with no value after it does not count as a choice.
    EXPECT_FALSE(zuvo::hasDisplayChoice(2, dangling));
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // With a Wayland display named in the environment, even the plain arguments count as a choice.
    EXPECT_TRUE(zuvo::hasDisplayChoice(2, plain));
    // 3 is the number of entries in names and in saved.
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

// A start and a close in each language end quietly: nothing of the
// application's teardown reaches the terminal after the first frame.
TEST(HostDisplay, AStartAndACloseInEachLanguagePrintNothingAfterTheFirstFrame)
{
    for (const char *language : {"en_US.UTF-8", "es_ES.UTF-8"}) {
        SCOPED_TRACE(language);
        // A fresh temporary home and XDG directories keep the user's settings and caches out of
        // the run; each pass gets its own, removed when it goes out of scope.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform lets the program run with no display, and this variable has it
        // quit after its first frame, which it reports on standard output.
        environment.insert("ZUVO_QUIT_AFTER_FIRST_FRAME", "1");
        // All three locale variables are set so none left over from the parent's environment
        // overrides the language under test.
        for (const char *name : {"LC_ALL", "LANG", "LANGUAGE"})
            environment.insert(name, language);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ZUVO_APP_PROGRAM, {});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().contains("first frame"));
        const QByteArray err = process.readAllStandardError();
        // Standard error must not carry the complaint about the application object, which would
        // mean something ran outside its lifetime during teardown.
        EXPECT_FALSE(err.contains("QApplication object first")) << err.constData();
    }
}
