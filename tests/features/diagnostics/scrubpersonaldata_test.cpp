#include "features/diagnostics/scrubpersonaldata.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

struct ScrubCase {
    const char *why;
    QString in;
    QString out;
};

TEST(ScrubPersonalData, RemovesNamesPathsAndSecrets)
{
    const QList<ScrubCase> cases{
        {"a Windows profile becomes C:\\Users\\<user>", R"(open D:\Users\ana\Documents\x.pdf failed)",
         R"(open C:\Users\<user>\Documents\x.pdf failed)"},
        {"in any letter case", R"(d:\users\ana)", R"(C:\Users\<user>)"},
        {"a macOS profile", "/Users/ana/x", "/Users/<user>/x"},
        {"an e-mail address", "mail ana.b+x@mail-host.example.org now", "mail <email> now"},
        {"a bare home folder keeps its placeholder", "in /home/ana", "in /home/<user>"},
        {"a file below a home folder is no longer named", "cannot read /home/ana/Taxes/x.pdf: damaged",
         "cannot read <path>: damaged"},
        {"removable media", "saved to /media/ana/USB/report.pdf.", "saved to <path>."},
        {"other mounts and root's home", "/mnt/share/a.pdf and /run/media/b/c.pdf and /root/x.pdf",
         "<path> and <path> and <path>"},
        {"a file: URL keeps its line and column", "file:///home/ana/app/Main.qml:12:5: TypeError",
         "<path>:12:5: TypeError"},
        {"a path in quotes", "open \"/home/ana/x.pdf\"", "open \"<path>\""},
        {"system and resource paths stay", "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/core/qml/Main.qml:3",
         "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/core/qml/Main.qml:3"},
        {"a bearer token", "Authorization: Bearer ya29.a0AfB_byC-x", "Authorization: Bearer <secret>"},
        {"a JWT", "token eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl left", "token <secret> left"},
        {"query secrets", "GET /v1/accounts:lookup?key=AIzaSyXYZ&token=abc&refresh_token=def&x=1",
         "GET /v1/accounts:lookup?key=<secret>&token=<secret>&refresh_token=<secret>&x=1"},
        {"nothing personal stays as it is", "std::runtime_error: boom", "std::runtime_error: boom"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in), c.out) << c.why;
}

TEST(ScrubPersonalData, RemovesTheTemporaryAndHomeFolders)
{
    EXPECT_EQ(scrubPersonalData("at " + QDir::tempPath() + "/zuvo-x1/Contract.pdf"), "at <path>");
    EXPECT_EQ(scrubPersonalData(QDir::homePath() + "/Contract.pdf"), "<path>");
}

} // namespace
} // namespace zuvo
