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
        // Spaces belong to an unquoted name, so the path runs to the line's end.
        {"a file below a Windows profile is no longer named", R"(open D:\Users\ana\Documents\x.pdf failed)",
         "open <path>"},
        {"in any letter case", R"(d:\users\ana)", R"(C:\Users\<user>)"},
        {"a macOS profile", "in /Users/ana", "in /Users/<user>"},
        {"and a file below it", "/Users/ana/x", "<path>"},
        {"an e-mail address", "mail ana.b+x@mail-host.example.org now", "mail <email> now"},
        {"a bare home folder keeps its placeholder", "in /home/ana", "in /home/<user>"},
        {"a file below a home folder is no longer named", "cannot read /home/ana/Taxes/x.pdf: damaged",
         "cannot read <path>: damaged"},
        {"removable media", "saved to /media/ana/USB/report.pdf.", "saved to <path>."},
        {"other mounts and root's home", "/mnt/share/a.pdf, /run/media/b/c.pdf; /root/x.pdf",
         "<path>, <path>; <path>"},
        {"a file: URL keeps its line and column", "file:///home/ana/app/Main.qml:12:5: TypeError",
         "<path>:12:5: TypeError"},
        {"a path in quotes", "open \"/home/ana/x.pdf\"", "open \"<path>\""},
        {"system and resource paths stay", "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/core/qml/Main.qml:3",
         "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/core/qml/Main.qml:3"},
        {"a bearer token", "Authorization: Bearer ya29.a0AfB_byC-x", "Authorization: Bearer <secret>"},
        {"a JWT", "token eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl left", "token <secret> left"},
        {"query secrets", "GET https://id.example/v1/accounts:lookup?key=AIzaSyXYZ&token=abc&refresh_token=def&x=1",
         "GET https://id.example/v1/accounts:lookup?key=<secret>&token=<secret>&refresh_token=<secret>&x=1"},
        {"query secrets in upper case", "https://id.example/x?KEY=abc&Token=xyz&Refresh_Token=q",
         "https://id.example/x?KEY=<secret>&Token=<secret>&Refresh_Token=<secret>"},

        // Paths with spaces and under any folder.
        {"a home folder with a space", "/home/john doe/Documents/secret contract.pdf", "<path>"},
        {"a path with spaces up to its quote", "open '/home/john doe/a b.pdf' failed", "open '<path>' failed"},
        {"served data", "cannot read /srv/contracts/deal 2024.pdf: damaged", "cannot read <path>: damaged"},
        {"installed elsewhere", "at /opt/acme/clients/Ana Ruiz.pdf", "at <path>"},
        {"the other temporary folder", "saved /var/tmp/offer.pdf", "saved <path>"},
        {"a portal's document folder", "(/run/user/1000/doc/ab12/Contract.pdf)", "(<path>)"},
        {"a path from the home folder", "recent: ~/Documents/Taxes 2024.pdf", "recent: <path>"},
        {"a Windows drive path", R"(open D:\Contracts\secret deal.pdf)", "open <path>"},
        {"a network share", R"(copy \\fileserver\legal\Ana.pdf: denied)", "copy <path>: denied"},
        {"a percent-encoded path", "file%3A%2F%2F%2Fsrv%2Fx%20y.pdf", "<path>"},

        // Addresses in any script, encoded or not.
        {"an accented name", "from josé@example.com", "from <email>"},
        {"an accented domain", "to bob@münchen.de", "to <email>"},
        {"a percent-encoded address", "?email=alice%40example.com", "?email=<email>"},

        // Secrets by name, in JSON, headers and parameters.
        {"JSON token fields", R"({"refreshToken":"AOEOulZ","idToken": "e1","access_token":"a","ok":true})",
         R"({"refreshToken":"<secret>","idToken": "<secret>","access_token":"<secret>","ok":true})"},
        {"basic credentials", "Authorization: Basic YWxhZGRpbjpvcGVuc2VzYW1l", "Authorization: Basic <secret>"},
        {"named secrets", "password=hunter2&secret=s3&code=4/0Ad&sig=abc&apikey=k1&client_secret=c",
         "password=<secret>&secret=<secret>&code=<secret>&sig=<secret>&apikey=<secret>&client_secret=<secret>"},
        {"a labelled token", "token: x and X-Api-Key: k2", "token: <secret> and X-Api-Key: <secret>"},
        {"nothing personal stays as it is", "std::runtime_error: boom", "std::runtime_error: boom"},
        {"a percent sign without hex digits stays", "50% done, page 1/2", "50% done, page 1/2"},

        // Windows profiles whole, whatever the name and the slashes.
        {"a profile name with a space", R"(C:\Users\Alice Smith\Desktop\a.pdf)", "<path>"},
        {"forward slashes below a profile", "open C:/Users/Jane/Documents/tax.pdf", "open <path>"},
        {"a profile alone with forward slashes", "in c:/users/jane", R"(in C:\Users\<user>)"},

        // Encoded more than once.
        {"a twice-encoded address", "?email=alice%2540example.com", "?email=<email>"},
        {"a twice-encoded path", "%252Fhome%252Fbob%252Fx.pdf", "<path>"},

        // A name runs to its end across quotes; a line break ends no name early.
        {"quotes inside an unquoted name", R"(cannot open /home/bob/Quarterly "Board" minutes.pdf)",
         "cannot open <path>"},
        {"quotes inside a quoted name", R"(open "/home/bob/Quarterly "Board" minutes.pdf" failed)",
         R"(open "<path>" failed)"},
        {"a quoted name with a line break", "open '/home/bob/first\nsecond.pdf' failed", "open '<path>' failed"},
        {"an unquoted path ends at its line", "at /srv/a.pdf\nnext line", "at <path>\nnext line"},

        // Shares, cookies, signatures, long tokens.
        {"a share with forward slashes", "copy //fileserver/legal/Ana Ruiz.pdf: denied", "copy <path>: denied"},
        {"cookie headers", "Cookie: session=abc123; theme=dark\nSet-Cookie: id=x9; HttpOnly",
         "Cookie: <secret>\nSet-Cookie: <secret>"},
        {"signed-URL parameters",
         "https://b.example/o?X-Amz-Credential=AKIA1&X-Amz-Signature=f00d&Signature=a1&sig=b2&x=1",
         "https://b.example/o?X-Amz-Credential=<secret>&X-Amz-Signature=<secret>&Signature=<secret>&sig=<secret>&x=1"},
        {"a signature label", "X-Goog-Signature: 9f8e", "X-Goog-Signature: <secret>"},
        {"a five-part token", "t eyJhbGciOiJSU0EtT0FFUCJ9.ZW5j.aXY.Y2lwaGVy.dGFn end", "t <secret> end"},
        {"a five-part token with an empty part", "eyJhbGciOiJkaXIifQ..aXY.Y2lwaGVy.dGFn", "<secret>"},
        {"a lone code label is no secret", "error code: 5", "error code: 5"},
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
