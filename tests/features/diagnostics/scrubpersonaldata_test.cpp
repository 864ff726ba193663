#include "features/diagnostics/scrubpersonaldata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

struct ScrubCase {
    const char *why;
    QString in;
    QString out;
};

// The tables read the same on every machine: no host or account names of
// this one, unless a case gives its own.
const MachineNames kNoNames;

TEST(ScrubPersonalData, RemovesNamesPathsAndSecrets)
{
    const QList<ScrubCase> cases{
        // Spaces belong to an unquoted name, so the path runs to the app's words
        // after it or to the line's end.
        {"a file below a Windows profile is no longer named", R"(open D:\Users\ana\Documents\x.pdf failed)",
         "open <path> failed"},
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
        {"system and resource paths stay", "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/app/qml/Main.qml:3",
         "/usr/lib/libQt6Core.so.6 qrc:/Zuvo/app/qml/Main.qml:3"},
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
        {"a name with brackets", "open /home/ana/IMG_2024 (copy).jpg: unsupported format",
         "open <path>: unsupported format"},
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
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// One row for each kind of personal data an earlier rule set let through.
TEST(ScrubPersonalData, ClosesTheLeakClasses)
{
    const QList<ScrubCase> cases{
        // Names with a comma or a colon in them run on to their end.
        {"a file name with a comma", "cannot open /home/ana/Smith, John.pdf", "cannot open <path>"},
        {"a file name with a colon", "saved /home/ana/Notes: 2024.pdf", "saved <path>"},
        {"a colon before digits that are no line number", "at /home/ana/Call 10:30.pdf", "at <path>"},
        {"a folder name with a comma, then the message", "open /home/ana/Smith, John/x.pdf: damaged",
         "open <path>: damaged"},
        // Paths where the earlier rules saw none.
        {"a path right after a label's colon", "error:/home/ana/Taxes/x.pdf", "error:<path>"},
        {"a file share URL", "copy smb://nas/ana/Taxes/x.pdf: denied", "copy <path>: denied"},
        {"another user's home folder", "open ~ana/Taxes/x.pdf", "open <path>"},
        {"a relative path", "cannot read Documents/Taxes/x.pdf: damaged", "cannot read <path>: damaged"},
        {"an encoded line break inside a path", "file:///home/ana/Taxes%0ARuiz.pdf", "<path>"},
        // Cookies and session ids, however they are written.
        {"a cookie in JSON", R"({"Cookie":"sessionid=abc123"})", R"({"Cookie":"<secret>"})"},
        {"a cookie as a name/value pair", R"({"name":"Set-Cookie","value":"id=x9; HttpOnly"})",
         R"({"name":"Set-Cookie","value":"<secret>"})"},
        {"a session id parameter", "PHPSESSID=abc123", "PHPSESSID=<secret>"},
        {"a short session id", "?sid=abc123&x=1", "?sid=<secret>&x=1"},
        // Tokens and signatures.
        {"a JWT with a space after its brace", "t eyAiYWxnIjogIkhTMjU2IiB9.eyAic3ViIjogIjEiIH0.c2lnbmF0dXJl end",
         "t <secret> end"},
        {"an hmac and an auth parameter", "?hmac=9f8e7d&auth=abc", "?hmac=<secret>&auth=<secret>"},
        // Addresses however they are written.
        {"an address in Devanagari", "from राम@उदाहरण.भारत now", "from <email> now"},
        {"an address in Thai", "from สมชาย@ตัวอย่าง.ไทย now", "from <email> now"},
        {"a fullwidth at sign", "to ana＠example.com now", "to <email> now"},
        {"fullwidth dots in the host", "to ana＠example．com now", "to <email> now"},
        {"ideographic and halfwidth full stops", "to ana@例え。日本 or bob@example｡org", "to <email> or <email>"},
        {"a quoted local part", R"(to "ana maria"@example.com now)", "to <email> now"},
        {"an address at a bare host", "to bob@localhost now", "to <email> now"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// What names nobody stays as the app wrote it.
TEST(ScrubPersonalData, KeepsTheAppsOwnText)
{
    const QList<ScrubCase> cases{
        {"a script's frame before its file", "onClicked@qrc:/Zuvo/features/home/qml/HomeScreen.qml:88",
         "onClicked@qrc:/Zuvo/features/home/qml/HomeScreen.qml:88"},
        {"resource paths", "at :/Zuvo/x.qml and qrc:///Zuvo/y.qml", "at :/Zuvo/x.qml and qrc:///Zuvo/y.qml"},
        {"web addresses", "GET https://id.example/v1/accounts:lookup failed: 404",
         "GET https://id.example/v1/accounts:lookup failed: 404"},
        {"words with a slash", "image/png and/or text/plain, page 1/2", "image/png and/or text/plain, page 1/2"},
        {"a file's message after its name", "cannot read /srv/x.pdf, page 3: damaged",
         "cannot read <path>, page 3: damaged"},
        {"a folder's message after its colon", "cannot create /home/ana/Zuvo PDF Desk: No space left on device",
         "cannot create <path>: No space left on device"},
        {"a remark in brackets after a file", "saved /tmp/out.pdf (3 pages)", "saved <path> (3 pages)"},
        {"a short label is no secret", "auth: failed; session: started", "auth: failed; session: started"},
        {"a dotted name is no token", "libQt6Core.so.6 v1.7.0", "libQt6Core.so.6 v1.7.0"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// What must go and what must stay around paths, cookie pairs and addresses.
TEST(ScrubPersonalData, RemovesTheLastLeaksAndKeepsTheAppsWords)
{
    const QList<ScrubCase> cases{
        // Relative paths from the working folder or above it.
        {"a path from the working folder", "opened ./Private/Diary 2024.pdf", "opened <path>"},
        {"a path from a parent folder", "../Ana/Taxes.pdf: damaged", "<path>: damaged"},
        {"with backslashes", R"(open ..\..\Ana\x.pdf)", "open <path>"},
        {"a path that looks like a resource", "at :/home/ana/Taxes.pdf", "at :<path>"},
        // Brackets inside a name.
        {"a bracket inside a file name", "/home/bob/Report [final], v2: Smith (private).pdf", "<path>"},
        {"a bracketed name inside brackets", "(see /home/bob/IMG [1].jpg)", "(see <path>)"},
        {"a remark after a bracketed name", "saved /home/ana/Report [final].pdf (3 pages)",
         "saved <path> (3 pages)"},
        // A cookie as a name/value pair, its value first, in any letter case.
        {"a cookie pair with its value first", R"({"value":"id=x9; HttpOnly","name":"Set-Cookie"})",
         R"({"value":"<secret>","name":"Set-Cookie"})"},
        {"in any letter case", R"({"VALUE": "id=x9", "Name": "SET-COOKIE"})",
         R"({"VALUE": "<secret>", "Name": "SET-COOKIE"})"},
        {"a value paired with a plain name stays", R"({"value":"dark","name":"theme"})",
         R"({"value":"dark","name":"theme"})"},
        // Addresses at an address literal.
        {"an address at an IPv4 literal", "to bob@[192.168.1.10] now", "to <email> now"},
        {"an address at an IPv6 literal", "to bob@[IPv6:2001:db8::1]", "to <email>"},
        // The app's words after a name stay; a name's own words do not.
        {"the app's words after a file", "/home/ana/Taxes 2024.pdf not found", "<path> not found"},
        {"the app's words after a folder", "cannot open /home/ana/Zuvo PDF Desk for writing",
         "cannot open <path> for writing"},
        {"a name's word that reads as the app's", "open /home/ana/Why it failed.pdf", "open <path>"},
        {"a folder's word that reads as the app's", "open /home/ana/Projects failed/Ana.pdf", "open <path>"},
        {"the app's words after a relative path", "Documents/Taxes 2024.pdf failed to load", "<path> failed to load"},
        {"the words after a bracket around a folder", "(/home/ana/Docs) and more", "(<path>) and more"},
        // Source positions of the app stay; a user's file with a line number goes.
        {"a source position of the app", "src/pictures/imagecodec.cpp:123: damaged JPEG",
         "src/pictures/imagecodec.cpp:123: damaged JPEG"},
        {"a QML source position", "at src/features/home/qml/HomeScreen.qml:88:5",
         "at src/features/home/qml/HomeScreen.qml:88:5"},
        {"a user's file with a line number", "Documents/Taxes/notes.txt:3", "<path>:3"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// Each class of leak by rule, not by the strings seen so far, beside the
// app's own words that look like them and must come out as they went in.
TEST(ScrubPersonalData, FollowsRulesAndKeepsLookalikes)
{
    const QList<ScrubCase> hostile{
        // Escaped slashes read as slashes before paths are looked for.
        {"a JSON-escaped path", R"({"file":"\/home\/carol\/Medical\/results.pdf"})", R"({"file":"<path>"})"},
        {"an escaped file URL", R"(open file:\/\/\/home\/erin\/Taxes\/x.pdf failed)", "open <path> failed"},
        {"slashes escaped twice (JSON in JSON)", R"(at \\\/srv\\\/clients\\\/Ana Ruiz.pdf)", "at <path>"},
        {"slashes as \\u escapes", R"("\u002Fhome\u002Fana\u002Fx.pdf")", R"("<path>")"},
        // Secret names by their words, in parameters, headers and JSON.
        {"a secret among other words", "aws_secret_access_key=wJalrXUtnFEMI&region=eu",
         "aws_secret_access_key=<secret>&region=eu"},
        {"a key joined in letter case", "?AWSAccessKeyId=AKIAIOSFODNN7&Expires=1", "?AWSAccessKeyId=<secret>&Expires=1"},
        {"a key joined by an underscore", "private_key=MIIEvQIBADAN", "private_key=<secret>"},
        {"short password names", "pwd=hunter2&passphrase=CorrectHorse", "pwd=<secret>&passphrase=<secret>"},
        {"a joined key as a header", "X-Auth-Key: 0f1e2d", "X-Auth-Key: <secret>"},
        {"joined names in JSON", R"({"private_key":"-----BEGIN","apiKey":"k1","Passphrase":"p"})",
         R"({"private_key":"<secret>","apiKey":"<secret>","Passphrase":"<secret>"})"},
        // Authorization values, whatever the scheme.
        {"a token scheme", "Authorization: token ghp_16C7e42F292c6912E7710c8", "Authorization: token <secret>"},
        {"a Negotiate scheme behind a proxy", "Proxy-Authorization: Negotiate YIIGhgYGKwYBBQUCoIIGejCCBnag",
         "Proxy-Authorization: Negotiate <secret>"},
        {"Digest parameters to the line's end", "authorization: Digest username=\"ana\", response=\"6629fae4\"\nnext",
         "authorization: Digest <secret>\nnext"},
        {"credentials without a scheme", "Authorization: ghp_16C7e42F", "Authorization: <secret>"},
        {"as a parameter", "?authorization=token%20ghp_x9&page=2", "?authorization=token <secret>&page=2"},
        // Local parts as RFC 5322 allows them.
        {"an apostrophe and a plus tag", "to <j.o'neil+tag-2@sub.example.org> now", "to <<email>> now"},
        {"other characters of a local part", "to d'arcy!x#y~z@example.org now", "to <email> now"},
        {"an address in apostrophes", "to 'ana@example.org' now", "to '<email>' now"},
        // The user and password in a URL, however its password is written.
        {"a password with encoded marks", "proxy http://marta:s3cr%26t%3Ax@proxy.corp.example:3128 refused",
         "proxy http://<user>:<secret>@proxy.corp.example:3128 refused"},
        {"a user alone", "clone https://dmitri@git.example.net/team/repo.git failed",
         "clone https://<user>@git.example.net/team/repo.git failed"},
        {"a password with a slash and a question mark", "wss://ines:a%2Fb%3Fc@relay.example.com/socket",
         "wss://<user>:<secret>@relay.example.com/socket"},
        // Private keys in their armour: the body goes.
        {"an OpenSSH key", "load failed:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5v\n"
                           "bm9uZQAAAAR/bm9uZQ==\n-----END OPENSSH PRIVATE KEY-----\nretrying",
         "load failed:\n-----BEGIN OPENSSH PRIVATE KEY-----\n<secret>\n-----END OPENSSH PRIVATE KEY-----\nretrying"},
        {"an RSA key in JSON", R"({"pem":"-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7r/Zx\n-----END RSA PRIVATE KEY-----\n"})",
         R"({"pem":"-----BEGIN RSA PRIVATE KEY-----\n<secret>\n-----END RSA PRIVATE KEY-----\n"})"},
        {"an encrypted key on one line", "-----BEGIN ENCRYPTED PRIVATE KEY-----MIIFHDBOBgkqhkiG9w0B-----END ENCRYPTED PRIVATE KEY-----",
         "-----BEGIN ENCRYPTED PRIVATE KEY-----<secret>-----END ENCRYPTED PRIVATE KEY-----"},
        {"a PGP key", "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBF4vX2kBCAC1\n=q8Zr\n-----END PGP PRIVATE KEY BLOCK-----",
         "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\n<secret>\n-----END PGP PRIVATE KEY BLOCK-----"},
        {"a key cut short", "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIBkg4LVWM9nuwNSk3yByxZpY",
         "-----BEGIN EC PRIVATE KEY-----\n<secret>"},
        // The name shown beside an address.
        {"a quoted name", R"(From: "Łukasz Nowak" <lukasz.nowak@poczta.example.pl>)", "From: <name> <<email>>"},
        {"an encoded name", "To: =?UTF-8?Q?Ren=C3=A9e_Fran=C3=A7ois?= <renee@example.fr>", "To: <name> <<email>>"},
        {"a name in two encoded words", "=?UTF-8?B?SsO8cmdlbg==?= =?UTF-8?B?TcO8bGxlcg==?= <jm@example.de> bounced",
         "<name> <<email>> bounced"},
        {"names in an address list", "Cc: Aoife Byrne <aoife@example.ie>, tomás ó briain <tomas@example.ie>",
         "Cc: <name> <<email>>, <name> <<email>>"},
        {"a name in a sentence", "shared with Ana de la Cruz <ana.cruz@example.mx> today",
         "shared with <name> <<email>> today"},
        {"a name in a script without letter case", "发送给 王芳 <wangfang@example.cn>", "发送给 <name> <<email>>"},
        // Addresses that point at one machine.
        {"a link-local address with its zone", "bind to fe80::9c2d:4aff:fe11:7b3e%enp0s31f6 failed", "bind to <ip> failed"},
        {"an encoded zone in a URL", "GET http://[fe80::1%25wlan0]:8080/status", "GET http://[<ip>]:8080/status"},
        {"an address made from the card's hardware address", "from 2001:db8:1:0:a00:27ff:fe4e:66a1.",
         "from <ip>."},
        {"a link-local address alone", "peer fe80::1 and febf::2:3 gone", "peer <ip> and <ip> gone"},
        // Account names in the environment, id(1) and process listings.
        {"the environment", "env: USER=amara LOGNAME=amara SHELL=/bin/bash", "env: USER=<user> LOGNAME=<user> SHELL=/bin/bash"},
        {"a user name in JSON", R"({"username":"amara.k","action":"export"})", R"({"username":"<user>","action":"export"})"},
        {"ids with names", "uid=1001(amara) gid=1001(amara) groups=1001(amara),4(adm),24(cdrom),1005(scan-team)",
         "uid=1001(<user>) gid=1001(<group>) groups=1001(<group>),4(adm),24(cdrom),1005(<group>)"},
        {"a ps aux row", "amara      48213  3.2  1.9 2381044 157600 ?  Sl   09:14   0:42 /usr/bin/zuvo-pdf-desk",
         "<user>      48213  3.2  1.9 2381044 157600 ?  Sl   09:14   0:42 /usr/bin/zuvo-pdf-desk"},
        {"a ps -ef row", "ps:\n  amara  48213     1  0 Dec15 ?        00:00:42 /usr/bin/zuvo-pdf-desk",
         "ps:\n  <user>  48213     1  0 Dec15 ?        00:00:42 /usr/bin/zuvo-pdf-desk"},
    };
    const QList<ScrubCase> benign{
        {"the app's help address", "see https://zuvo.example.org/help", "see https://zuvo.example.org/help"},
        {"a host name", "cannot reach example.org or exif.example.net", "cannot reach example.org or exif.example.net"},
        {"source positions", "exif.cpp:88: bad tag; extract.c:120: short read",
         "exif.cpp:88: bad tag; extract.c:120: short read"},
        {"file names", "saved as export.pdf, see eyes.png", "saved as export.pdf, see eyes.png"},
        {"the app's key label", "key: Escape", "key: Escape"},
        {"names that only look secret", "error_code=5 session_count=3 keyboard: us Authentication failed",
         "error_code=5 session_count=3 keyboard: us Authentication failed"},
        {"a base64 run that decodes to no JSON", "eyJub3Q.x and eyJhIjoxfQ", "eyJub3Q.x and eyJhIjoxfQ"},
        // A protocol's or a program's version and a service's host and port.
        {"a status line and a host with its port", "upload: HTTP/2 502 Bad Gateway from upload.example.com:443",
         "upload: HTTP/2 502 Bad Gateway from upload.example.com:443"},
        {"program versions", "User-Agent: Zuvo/1.4.0 Qt/6.4.2 (X11; Linux x86_64)",
         "User-Agent: Zuvo/1.4.0 Qt/6.4.2 (X11; Linux x86_64)"},
        {"a version after a path", "PUT /srv/inbox/scan.pdf HTTP/1.1 failed", "PUT <path> HTTP/1.1 failed"},
        {"the next variable after a home folder", "HOME=/home/amara PATH=/usr/bin:/bin",
         "HOME=/home/<user> PATH=/usr/bin:/bin"},
        // A path in a JSON string ends at its closing quote.
        {"paths as JSON values", R"({"in":"/home/bo/scan.pdf","out":"/home/bo/scan 2.pdf","pages":12,"note":"OCR done"})",
         R"({"in":"<path>","out":"<path>","pages":12,"note":"OCR done"})"},
        {"paths in a JSON array", R"(["/home/bo/a.pdf", "/srv/b \"x\".pdf"] merged)", R"(["<path>", "<path>"] merged)"},
        {"a path inside a JSON message", R"({"error":"cannot open /home/bo/Taxes for writing","code":13})",
         R"({"error":"cannot open <path> for writing","code":13})"},
        // What only looks like the new kinds.
        {"a certificate and a public key", "-----BEGIN CERTIFICATE-----\nMIIDdzCCAl+gAwIBAgIE\n-----END CERTIFICATE-----",
         "-----BEGIN CERTIFICATE-----\nMIIDdzCCAl+gAwIBAgIE\n-----END CERTIFICATE-----"},
        {"service addresses, names and times", "resolved 2606:4700:4700::1111 and ::1; std::vector at 10:30:15",
         "resolved 2606:4700:4700::1111 and ::1; std::vector at 10:30:15"},
        {"next to link-local, a site's address", "fec0::1 and fe7f::1", "fec0::1 and fe7f::1"},
        {"root's and the system's accounts", "uid=0(root) gid=0(root) groups=0(root),65534(nogroup)",
         "uid=0(root) gid=0(root) groups=0(root),65534(nogroup)"},
        {"root's processes", "root         1  0.0  0.1 167784 11872 ?  Ss   08:01   0:03 /sbin/init",
         "root         1  0.0  0.1 167784 11872 ?  Ss   08:01   0:03 /sbin/init"},
        {"a web address's port", "https://files.example.org:8443/upload ok", "https://files.example.org:8443/upload ok"},
    };
    for (const ScrubCase &c : hostile)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
    for (const ScrubCase &c : benign)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// A token's header is JSON in base64url. JSON written with a space or a line
// break after its brace encodes to "eyA" or "ewo", not the "eyJ" of compact
// JSON: however the header is spaced, the token goes.
TEST(ScrubPersonalData, RemovesWebTokensHoweverTheirHeaderIsSpaced)
{
    const auto base64 = [](const QByteArray &json) {
        return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    const QString rest = "." + base64(R"({"sub":"1"})") + ".c2lnbmF0dXJl";
    const QByteArray headers[] = {R"({"alg":"HS256"})", R"({ "alg": "HS256" })", "{\n  \"alg\": \"HS256\"\n}",
                                  "{\r\n\t\"alg\":\"HS256\"}", " {\"alg\":\"HS256\"}"};
    for (const QByteArray &header : headers)
        EXPECT_EQ(scrubPersonalData("t " + base64(header) + rest + " end"), QString("t <secret> end"))
            << header.constData();
}

TEST(ScrubPersonalData, RemovesTheTemporaryAndHomeFolders)
{
    EXPECT_EQ(scrubPersonalData("at " + QDir::tempPath() + "/zuvo-x1/Contract.pdf"), "at <path>");
    EXPECT_EQ(scrubPersonalData(QDir::homePath() + "/Contract.pdf"), "<path>");
}

// Secrets by their shape wherever they stand, beside what only looks like
// them and what a connection string or a PDF's diagnostics keep.
TEST(ScrubPersonalData, FindsSecretsByShape)
{
    const QList<ScrubCase> secrets{
        // A secret name's value after "=", ":" or "is", spaced or quoted.
        {"spaces around the equals sign", "connect: db_password = hunter2 (retrying)",
         "connect: db_password = <secret> (retrying)"},
        {"a joined key spaced", "api_key = 9f8e7d", "api_key = <secret>"},
        {"a cloud key id spaced", "aws_access_key_id = AKIAIOSFODNN7EXAMPLE", "aws_access_key_id = <secret>"},
        {"a quoted value with spaces", R"(the password is "correct horse battery staple")",
         R"(the password is "<secret>")"},
        {"an unquoted value after is", "the password is hunter2.", "the password is <secret>."},
        {"a quoted value after a label", "token: 'a b c' rejected", "token: '<secret>' rejected"},
        {"a quoted parameter", R"(secret="x y";next)", R"(secret="<secret>";next)"},
        // Token shapes that name their service.
        {"a bare cloud access key id", "signing with AKIAIOSFODNN7EXAMPLE failed", "signing with <secret> failed"},
        {"a chat token", "slack: xoxb-1234567890-0987654321-AbCdEfGhIjKlMnOpQrStUvWx invalid",
         "slack: <secret> invalid"},
        {"a code-hosting token", "push with ghp_16C7e42F292c6912E7710c838347Ae178B4a denied", "push with <secret> denied"},
        {"a browser API key", "AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUvW", "<secret>"},
        // Hardware addresses.
        {"a hardware address with colons", "wlan0 3c:52:82:1a:9f:07 up", "wlan0 <mac> up"},
        {"with hyphens, in capitals", "adapter 00-1A-2B-3C-4D-5E.", "adapter <mac>."},
        // A connection string keeps what is not personal.
        {"a connection string's account", "Server=db.internal;Database=app;User Id=jdoe;Password=x9;",
         "Server=db.internal;Database=app;User Id=<user>;Password=<secret>;"},
        {"a database address", "mysql://root:s3cret@db.internal:3306/app refused connection",
         "mysql://<user>:<secret>@db.internal:3306/app refused connection"},
        {"an ODBC account name", "DSN=books;UID=jdoe;PWD=x9", "DSN=books;UID=<user>;PWD=<secret>"},
    };
    const QList<ScrubCase> kept{
        {"PDF names", "color space /DeviceRGB, filter /FlateDecode", "color space /DeviceRGB, filter /FlateDecode"},
        {"a font's PDF names", "font /ABCDEF+Helvetica encoding /Identity-H: no glyph",
         "font /ABCDEF+Helvetica encoding /Identity-H: no glyph"},
        {"a state after is", "the password is incorrect; the token is not valid",
         "the password is incorrect; the token is not valid"},
        {"a bare name as a setting", "key = Escape", "key = Escape"},
        {"a comparison", "if (password == null)", "if (password == null)"},
        {"a prefix without its length", "AKIA is a prefix; xoxb- alone; ghp_short", "AKIA is a prefix; xoxb- alone; ghp_short"},
        {"times, the empty hardware address and a date", "10:30:15 00:00:00:00:00:00 2024-12-16",
         "10:30:15 00:00:00:00:00:00 2024-12-16"},
        {"a file at the root still goes", "open /Contract.pdf failed", "open <path> failed"},
        {"an accented Windows path ends at the app's words", R"(open C:\Users\José María\Señal 2024.pdf failed: retry)",
         "open <path> failed: retry"},
        {"a macOS volume still goes", "/Volumes/USB/Ana.pdf", "<path>"},
    };
    for (const ScrubCase &c : secrets)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
    for (const ScrubCase &c : kept)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// The machine's own names, as the system gives them, whole words only.
TEST(ScrubPersonalData, RemovesThisMachinesNames)
{
    const MachineNames names{"jdoe-laptop", {"jdoe"}, {"Jane Doe"}};
    const QList<ScrubCase> cases{
        {"the host with its domain", "connect from jdoe-laptop.local refused", "connect from <host> refused"},
        {"the host in another letter case", "JDOE-LAPTOP: up", "<host>: up"},
        {"a login name", "session of jdoe ended; jdoe's files", "session of <user> ended; <user>'s files"},
        {"a real name", "signed by Jane Doe today", "signed by <name> today"},
        {"inside other words it stays", "jdoes jdoe2 xjdoe", "jdoes jdoe2 xjdoe"},
        {"in a compound it goes", "jdoe-laptops", "<user>-laptops"},
        {"a path keeps its own rule", "open /home/jdoe", "open /home/<user>"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in, names), c.out) << c.why;

    // This machine's own host name goes when it is anyone's.
    const QString host = QSysInfo::machineHostName();
    if (!MachineNames::ofThisMachine().host.isEmpty()) {
        EXPECT_EQ(scrubPersonalData("from " + host + " now"), QString("from <host> now"));
    }
}

// Every text of the app's message sets, both languages and every plural form.
QStringList catalogueTexts()
{
    QFile file(QStringLiteral(ZUVO_MESSAGES_JSON));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QJsonValue &message : QJsonDocument::fromJson(file.readAll()).array()) {
        for (const char *language : {"en", "es"}) {
            const QJsonValue text = message.toObject().value(QLatin1String(language));
            if (text.isObject())
                for (const QJsonValue &form : text.toObject())
                    texts << form.toString();
            else
                texts << text.toString();
        }
    }
    return texts;
}

// Texts the app, its engine and its script engine write into an error report
// or the log.
const QStringList kAppErrorTexts{
    "MuPDF error: cannot find page 5 in page tree",
    "MuPDF error: cannot recognize version marker",
    "MuPDF error: object out of range (12 0 R); xref size 10",
    "MuPDF warning: trying to repair broken xref",
    "MuPDF error: syntax error in content stream",
    "renderPage(page=5)",
    "renderPage: bad target",
    "TypeError: Cannot read property 'page' of null",
    "TypeError: Cannot read property 'name' of undefined",
    "Uncaught: TypeError: Cannot read property 'page' of null",
    "Error: password is empty",
    "RC4 needs a key",
    "Page 7 outside 1..5",
    "bad token \"3-\"",
    "ReferenceError: page is not defined",
    "Page 3 of 12",
    "page outside the document",
    "the document has no pages",
    "Could not open the PDF",
    "Could not decode the image: unsupported format",
    "image is not a usable JPEG: premature end of data",
    "GIF encoding failed: colour map",
    "the output could not be written: No space left on device",
    "a worker waited for work of its own pool or one above it",
    "sign-in reply without a user id",
    "account reply is not a JSON object",
    "no secure random bytes for the document ID",
    "Account: the keyring is not available; the sign-in lasts until the app closes",
    "at src/features/home/qml/HomeScreen.qml:88:5",
};

// Logins, hosts and real names that are also words of the app's texts or
// of everyday English.
const QStringList kCommonWordNames{"page",  "error", "file",  "pdf",      "will", "mark",  "max",
                                   "password", "key", "token", "user",     "name", "open",  "save",
                                   "image", "document", "text", "home",   "print", "object", "account"};

// Whatever this machine's names are, the app's own words come out as they
// went in; the names go only where they stand as names.
TEST(ScrubPersonalData, KeepsTheAppsTextsWhateverTheMachinesNames)
{
    const QStringList texts = catalogueTexts() + kAppErrorTexts;
    ASSERT_GT(texts.size(), 1000) << "the message sets were not read";
    for (const QString &word : kCommonWordNames) {
        QString capitalised = word;
        capitalised[0] = capitalised[0].toUpper();
        const MachineNames names{word, {word}, {capitalised}};
        QStringList changed;
        for (const QString &text : texts)
            if (const QString out = scrubPersonalData(text, names); out != text)
                changed << text + " -> " + out;
        EXPECT_TRUE(changed.isEmpty()) << "as " << word.toStdString() << ":\n"
                                       << changed.mid(0, 5).join('\n').toStdString();
    }

    const MachineNames common{"pdf", {"page"}, {"Mark"}};
    const QList<ScrubCase> asNames{
        {"a profile folder", "open /home/page", "open /home/<user>"},
        {"an account at a host", "ssh page@pdf failed", "ssh <email> failed"},
        {"a URL's host", "GET http://pdf:8080/status", "GET http://<host>:8080/status"},
        {"assignments", "HOST=pdf USER=page", "HOST=<host> USER=<user>"},
        {"labels of a machine and an account", "machine pdf login page", "machine <host> login <user>"},
        {"a label with a colon", "hostname: pdf, owner: Mark", "hostname: <host>, owner: <name>"},
    };
    for (const ScrubCase &c : asNames)
        EXPECT_EQ(scrubPersonalData(c.in, common), c.out) << c.why;

    // A name that is no word of the app's goes wherever it stands apart.
    const MachineNames own{"myhost", {"ana"}, {}};
    const QList<ScrubCase> ownNames{
        {"the host in a file's name", "restore myhost_backup.tar", "restore <host>_backup.tar"},
        {"the host between hyphens", "logs-myhost-2024", "logs-<host>-2024"},
        {"a login name alone", "ana's session", "<user>'s session"},
        {"inside a word it stays", "myhosts anagram 2ana ana2", "myhosts anagram 2ana ana2"},
    };
    for (const ScrubCase &c : ownNames)
        EXPECT_EQ(scrubPersonalData(c.in, own), c.out) << c.why;
}

// Every way of writing a secret's name and its value: the name stays, the
// value goes.
TEST(ScrubPersonalData, RemovesSecretsBySyntax)
{
    const QList<ScrubCase> cases{
        // Assignments, files of settings and the shell.
        {"a compound name spaced", "smtp_pass = MailPa55w0rd", "smtp_pass = <secret>"},
        {"an INI section's line", "[smtp]\nPass=MailPa55word\nHost=mail", "[smtp]\nPass=<secret>\nHost=mail"},
        {"spaced", "[smtp]\npass = MailPa55word\nclave = 'x y'", "[smtp]\npass = <secret>\nclave = '<secret>'"},
        {"YAML", "smtp:\n  password: Sup3rS3cret\n  port: 25", "smtp:\n  password: <secret>\n  port: 25"},
        {"TOML", "[database]\npassword = \"toml secret\"", "[database]\npassword = \"<secret>\""},
        {"a shell export", "export API_TOKEN=abc123def; make", "export API_TOKEN=<secret>; make"},
        {"a Spanish name", "clave=xyz123 contraseña=Gato2024", "clave=<secret> contraseña=<secret>"},
        {"a one-time code in a URL's fragment", "https://app.example.com/cb#otp=481516",
         "https://app.example.com/cb#otp=<secret>"},
        {"a URL's query", "?access_token=abc&user=u1&x=2", "?access_token=<secret>&user=<user>&x=2"},
        {"an HTTP header", "X-Auth-Token: Tk3nValue", "X-Auth-Token: <secret>"},
        // JSON, its names escaped too.
        {"a short name in JSON", R"({"user":"u1","pass":"Qwerty!23"})", R"({"user":"<user>","pass":"<secret>"})"},
        {"an escaped name", R"({"pass\u0077ord": "esc4pedValue"})", R"({"password": "<secret>"})"},
        {"a Spanish name in JSON", R"({"contraseña": "Gato2024!"})", R"({"contraseña": "<secret>"})"},
        // A .netrc line.
        {"a .netrc line", "machine api.example.com login u1 password n3trcPass",
         "machine api.example.com login u1 password <secret>"},
        // Prose, in English and Spanish.
        {"is now", "my password is now hunter2x", "my password is now <secret>"},
        {"is set to", "the password is set to hunter2x", "the password is set to <secret>"},
        {"is still, after a two-word name", "the api key is still Zq8wLk2mN4", "the api key is still <secret>"},
        {"was", "my password was hunter22", "my password was <secret>"},
        {"a plain word no text of the app holds", "the password is dragon", "the password is <secret>"},
        {"es", "la contraseña es Gato2024!", "la contraseña es <secret>"},
        {"es, quoted", R"(Mi clave es "perro azul 7")", R"(Mi clave es "<secret>")"},
        {"a Spanish label", "contraseña: Tortuga#88", "contraseña: <secret>"},
        {"a qualified name", "El token de acceso es abcd1234efgh", "El token de acceso es <secret>"},
        // Token shapes of package, mail and chat services.
        {"a package registry's token", "npm_u8jzPde0IgxLd6GncfBAepfJBd0Kh8oOOL8d rejected", "<secret> rejected"},
        {"a mail service's key", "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.",
         "<secret>."},
        {"a chat bot's token", "bot 123456789:AAH-hBKqFYY-kv5ZJr3J1TWDtkwtDDb_xHK failed", "bot <secret> failed"},
        // Hardware addresses however they are written.
        {"colons", "3c:22:fb:9a:1e:07", "<mac>"},
        {"hyphens", "3C-22-FB-9A-1E-07", "<mac>"},
        {"a switch's dotted groups", "port 3c22.fb9a.1e07 up", "port <mac> up"},
        {"a PIN", "the pin is 1234", "the pin is <secret>"},
    };
    for (const ScrubCase &c : cases)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;

    // What only looks like them stays.
    const QList<ScrubCase> kept{
        {"a bare name as a label", "Tests pass: 3 of 4; key: Escape", "Tests pass: 3 of 4; key: Escape"},
        {"a bare name as a setting", "key = F5; pass = true; code = 5", "key = F5; pass = true; code = 5"},
        {"a bare name before a plain word", "the key is Escape", "the key is Escape"},
        {"a state after is now", "the password is now incorrect", "the password is now incorrect"},
        {"a sentence after a label", "This PDF has no password: there is nothing to remove.",
         "This PDF has no password: there is nothing to remove."},
        {"a prose without a value", "the password was set.", "the password was set."},
        {"a label's next line", "password:\n  - one", "password:\n  - one"},
        {"no token's length", "npm_short SG.a.b 12345:abc", "npm_short SG.a.b 12345:abc"},
        {"a version and a date", "v2024.1218.1 2024-12-16", "v2024.1218.1 2024-12-16"},
    };
    for (const ScrubCase &c : kept)
        EXPECT_EQ(scrubPersonalData(c.in, kNoNames), c.out) << c.why;
}

// The words that tell a secret's state, not its value, stay after its name.
TEST(ScrubPersonalData, KeepsTheStateOfASecret)
{
    const QStringList states{"not", "no", "now", "still", "too", "being", "set", "unset", "empty", "blank",
                             "missing", "required", "needed", "wrong", "incorrect", "correct", "invalid", "valid",
                             "expired", "revoked", "null", "none", "nil", "undefined", "ok", "okay", "weak",
                             "strong", "short", "long", "changed", "locked", "unknown", "stored", "saved", "shown",
                             "hidden", "incomplete", "accepted", "rejected", "used"};
    for (const QString &state : states)
        for (const QString &text : {"the password is " + state, "the access token was " + state + "."})
            EXPECT_EQ(scrubPersonalData(text, kNoNames), text) << text.toStdString();
}

} // namespace
} // namespace zuvo
