/*
 * Tests the update service on its own, along with the free functions used with it: version
 * comparison, manifest parsing, the manifest fetch, the package download and the installer
 * hand-over. The fixture holds one service, whose folder lies in the base's directory and whose
 * opener records every file and returns openerWorks. Fetches, downloads and hand-overs return
 * outcomes that are awaited. Each outcome says whether it finished, which failure it hit with what
 * message, and its value; for a fetch, that value is an offer or nothing. Most tests give the fake
 * HTTPS server one answer per path and then check what is left in the folder.
 */
#include "features/update/updateinfo.h"
#include "features/update/updateservice.h"
#include "net/servicesettings.h"
#include "ui/uikit.h"
#include "updatetestbase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrlQuery>

namespace zuvo {
namespace {

using test::await;
using test::FakeAnswer;
using test::sha256Hex;

// A well-formed digest of 64 lowercase hex characters, used where no file is ever checked against
// it.
const QString kDigest = QString(64, 'a');

class UpdateServiceTest : public test::UpdateTestBase {
protected:
    UpdateService::Options options()
    {
        // The opener records each file it is handed and returns openerWorks, so a test can make
        // the hand-over fail.
        return {.folder = dir.filePath("cache/update"), .openFile = [this](const QUrl &file) {
                    opened << file;
                    return openerWorks;
                }};
    }
    // A manifest entry on the allowed host with the given overrides (null
    // drops a field).
    QJsonObject latest(const QJsonObject &fields) const
    {
        // Starts from a valid 1.8.0 offer on the allowed host; each given field replaces the
        // default, and a JSON null removes the key so a test can leave a field out.
        QJsonObject entry{{"version", "1.8.0"}, {"url", "https://localhost/ZuvoPDFDesk-1.8.0.deb"}, {"sha256", kDigest}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.value().isNull())
                entry.remove(it.key());
            else
                entry.insert(it.key(), it.value());
        return entry;
    }
    UpdateInfo package(const QByteArray &bytes, const QByteArray &path = "/pkg.deb")
    {
        // Serves the bytes at the path and returns an offer whose digest and size match them, so
        // its download passes unless a test changes the answer or the offer.
        server.answer(path, {.body = bytes});
        return UpdateInfo{.version = "1.8.0", .url = allowed(path), .sha256 = sha256Hex(bytes),
                          .size = qint64(bytes.size())};
    }
    QStringList filesLeft() const
    {
        // Hidden and system files are listed too, so a dot-named partial download counts as left
        // behind.
        return QDir(dir.filePath("cache/update")).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    UpdateService service{options()};
    // Files handed to the opener, in call order.
    QList<QUrl> opened;
    bool openerWorks = true;
};

TEST(UpdateVersions, CompareEveryNumericPart)
{
    const struct {
        const char *a, *b;
        int order;
    } cases[] = {
        {"1.10.0", "1.9.9", 1},        {"2.0.0-beta+5", "2.0.0", 0}, {"1.7", "1.7.0", 0},
        {"1.6.9", "1.7", -1},          {"1.x.3", "1.0.3", 0},
        {" 1 . 8 ", "1.8.0", 0},       {"2", "10", -1},              {"1.7.1", "1.7.0", 1},
        {"1.7.0", "1.7.2", -1},
        // A fourth part counts, as dpkg counts it; a missing one is 0.
        {"1.7.0.1", "1.7.0", 1},       {"1.7.0", "1.7.0.1", -1},     {"1.7.0.0", "1.7", 0},
        {"1.7.0.10", "1.7.0.9", 1},    {"1.7.1", "1.7.0.99", 1},     {"1.7.0.2+3", "1.7.0.2", 0},
        {"1.7.0.4294967296", "1.7.0.4294967295", 1}, // past 32 bits
    };
    // From the cases: parts compare as numbers, so 2 is below 10 and 1.10.0 is above 1.9.9.
    // Anything after - or + is ignored, and so are spaces. A part with no digits counts 0, so
    // 1.x.3 equals 1.0.3, and a missing part counts 0, so 1.7 equals 1.7.0.0. Parts past 32 bits
    // still compare.
    for (const auto &c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// Numbers, patterns and addresses as parseUpdate reads them: a number that
// is no integer in range, a pattern met only before a final newline, and an
// offer written back by toJson that must read back the same.
TEST(UpdateManifest, NumbersAndPatternsAreReadStrictlyAndAnOfferReadsBackTheSame)
{
    // The offered address must use the configured download host, so the base address is built from
    // it.
    const QString host = ServiceSettings::current().downloadHost;
    const QString url = "https://" + host + "/ZuvoPDFDesk-1.8.0.deb";
    // Each case's fields are laid over a valid 1.8.0 entry, wrapped under "latest" and parsed for
    // English.
    const auto parse = [&](const QJsonObject &fields) {
        QJsonObject latest{{"version", "1.8.0"}, {"url", url}, {"sha256", kDigest}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            latest.insert(it.key(), it.value());
        return parseUpdate(QJsonObject{{"latest", latest}}, "en");
    };
    const struct {
        QJsonObject fields;
        bool offered;
        qint64 build;
        std::optional<qint64> size;
        const char *why;
        // Only the last case expects a mandatory offer; the rest take the false default.
        bool mandatory = false;
    } cases[] = {
        {{{"build", 1.9e116}}, true, 0, {}, "a build far beyond any integer counts 0"},
        {{{"build", 2147483648.0}}, true, 2147483648, {}, "a build one past the largest int stays whole"},
        {{{"build", 4294967296.0}}, true, 4294967296, {}, "2^32 is not narrowed to 0"},
        {{{"build", 9007199254740992.0}}, true, qint64(1) << 53, {}, "2^53 is still exact"},
        {{{"build", 9007199254740994.0}}, true, 0, {}, "past 2^53 a build is no exact integer: 0"},
        {{{"build", 2147483647.0}}, true, 2147483647, {}, "the largest int is a build"},
        {{{"build", -3}}, true, 0, {}, "a negative build counts 0"},
        {{{"build", 14.5}}, true, 0, {}, "a fraction counts 0"},
        {{{"size", 1e300}}, true, 0, {}, "a size beyond any integer is none"},
        {{{"size", 9007199254740992.0}}, true, 0, qint64(1) << 53, "2^53 bytes is still exact"},
        {{{"size", -1}}, true, 0, {}, "a negative size is none"},
        {{{"sha256", kDigest + "\n"}}, false, 0, {}, "a digest with a final newline"},
        {{{"version", "1.8.0\n"}}, false, 0, {}, "a version with a final newline"},
        {{{"minSupportedVersion", "99.0\n"}}, true, 0, {}, "a minimum with a final newline is no minimum"},
        {{{"minSupportedVersion", "99.0"}}, true, 0, {}, "a minimum above this version", true},
    };
    // A build is kept only when it is a whole, non-negative number no larger than 2^53, the last
    // point at which a double still holds every integer. Otherwise it reads 0: 9007199254740994 is
    // past 2^53, so its build is 0. A size outside those bounds reads as none.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<UpdateInfo> info = parse(c.fields);
        // A digest or version with a final newline withdraws the offer. A minimum with one is
        // simply dropped, while a valid minimum above the running version makes the offer
        // mandatory.
        ASSERT_EQ(info.has_value(), c.offered);
        if (!info)
            continue;
        EXPECT_EQ(info->build, c.build);
        EXPECT_EQ(info->size, c.size);
        EXPECT_EQ(info->mandatory, c.mandatory);
        EXPECT_EQ(info->sha256.size(), 64);
    }

    // What is stored (toJson) is read back as the offer it was.
    for (const QString &address : {url, url + "#part#two", url + "?a=b%20c&d=%23", url + "#%7Eweird%zz"}) {
        SCOPED_TRACE(address.toStdString());
        const std::optional<UpdateInfo> offer =
            parse({{"url", address}, {"build", 4294967296.0}, {"size", 99}, {"notes", QJsonArray{"a", "b"}}});
        if (!offer)
            continue; // refused as an address: nothing to store
        const std::optional<UpdateInfo> stored = parseUpdate(QJsonObject{{"latest", toJson(*offer)}}, "en");
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, *offer);
        EXPECT_EQ(stored->url.toString(QUrl::FullyEncoded), offer->url.toString(QUrl::FullyEncoded));
    }
    EXPECT_TRUE(parse({{"url", url + "#part#two"}})) << "such an address is still offered";
}

// The manifest's rules, through the HTTPS fake, as the check sees them.
TEST_F(UpdateServiceTest, ManifestCases)
{
    const QJsonValue none = QJsonValue::Null; // drops the field
    const qint64 ours = UiKit::buildNumber(); // CI may configure another one
    const QJsonArray spanish{"Nuevo", "Rápido"};
    QJsonArray ten;
    // Twenty items alternate a text with the number 5, so ten are texts and only the first eight
    // of those should be kept.
    for (int i = 0; i < 10; ++i)
        ten << QString("note %1").arg(i) << 5;
    // The running program is version 1.7.0 with build ours, as the query below shows. A
    // same-version entry is therefore offered only with a later build given as a JSON number, and
    // a build sent as a string counts 0.
    const struct {
        QJsonObject fields;
        const char *lang;
        std::optional<QString> offered; // version, or none
        const char *why;
        qint64 build = 0;
        bool mandatory = false;
        QStringList notes = {};
    } cases[] = {
        {{{"version", "1.7.0"}, {"build", ours + 1}}, "en", "1.7.0", "same version, later build", ours + 1},
        {{{"version", "1.7.0"}, {"build", 4294967296.0}}, "en", "1.7.0", "a build of 2^32 is later", 4294967296},
        {{{"version", "1.7.0"}, {"build", double(4294967296 + ours)}}, "en", "1.7.0", "2^32 + ours is later than ours",
         4294967296 + ours},
        {{{"version", "1.7.0"}, {"build", ours}}, "en", {}, "same version and build"},
        {{{"version", "1.7.0"}}, "en", {}, "same version without a build"},
        {{{"version", "1.7.0"}, {"build", QString::number(ours + 1)}}, "en", {}, "a build that is no integer counts 0"},
        {{{"version", "1.7.0.1"}, {"build", 0}}, "en", "1.7.0.1", "a fourth part makes it newer, whatever the build"},
        {{{"version", "1.8"}}, "en", "1.8", "a shorter version"},
        {{{"version", "1.8.0-beta"}}, "en", {}, "version pattern"},
        {{{"version", none}}, "en", {}, "version required"},
        {{{"url", "http://localhost/x.deb"}}, "en", {}, "http address"},
        {{{"url", "https://example.org/x.deb"}}, "en", {}, "another host"},
        {{{"url", "https://notlocalhost/x.deb"}}, "en", {}, "a name that only ends like the host"},
        {{{"url", "https://dl.LOCALHOST/x.deb"}}, "en", "1.8.0", "a subdomain of the allowed host"},
        {{{"url", "/x.deb"}}, "en", {}, "no authority"},
        {{{"sha256", kDigest.toUpper()}}, "en", "1.8.0", "upper-case digest"},
        {{{"sha256", "abc"}}, "en", {}, "short digest"},
        {{{"sha256", none}}, "en", {}, "digest required"},
        {{{"notes", QJsonObject{{"es", spanish}, {"en", QJsonArray{"New"}}}}}, "en", "1.8.0", "notes by language",
         0, false, {"New"}},
        {{{"notes", QJsonObject{{"es", spanish}}}}, "en", "1.8.0", "no English notes: Spanish ones", 0, false,
         {"Nuevo", "Rápido"}},
        {{{"notes", "Only one"}}, "es", "1.8.0", "a single text", 0, false, {"Only one"}},
        {{{"notes", ten}}, "es", "1.8.0", "text items only, the first 8", 0, false,
         {"note 0", "note 1", "note 2", "note 3", "note 4", "note 5", "note 6", "note 7"}},
        {{{"minSupportedVersion", "1.8.0"}}, "en", "1.8.0", "this version is below the minimum", 0, true},
        {{{"minSupportedVersion", "1.7.0"}}, "en", "1.8.0", "this version is the minimum", 0, false},
        {{{"mandatory", "true"}}, "en", "1.8.0", "only exactly true is mandatory", 0, false},
        {{{"mandatory", true}}, "en", "1.8.0", "mandatory", 0, true},
    };
    // Every case must finish without failure: an entry that breaks a rule is simply not offered,
    // not treated as an error.
    for (const auto &c : cases) {
        server.answer("/api/update", {.body = test::manifestBody(latest(c.fields))});
        const auto outcome = await(service.fetchLatest(c.lang));
        ASSERT_TRUE(outcome.finished) << c.why;
        ASSERT_FALSE(outcome.failure) << c.why << ": " << outcome.message.toStdString();
        // Two levels of optional: the outer one holds the result of a finished fetch, the inner
        // one the offer, if any.
        const std::optional<UpdateInfo> &info = *outcome.value;
        ASSERT_EQ(info.has_value(), c.offered.has_value()) << c.why;
        if (!info)
            continue;
        EXPECT_EQ(info->version, *c.offered) << c.why;
        EXPECT_EQ(info->build, c.build) << c.why;
        EXPECT_EQ(info->mandatory, c.mandatory) << c.why;
        EXPECT_EQ(info->notes, c.notes) << c.why;
        // The upper-case case comes back equal to kDigest, so digests are stored lowercase. The
        // host cases accept a subdomain written in capitals but refuse a name that only ends like
        // the host.
        EXPECT_EQ(info->sha256, kDigest) << c.why;
    }

    // The query and header of the last request.
    const test::RecordedRequest &request = server.requests().last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(QString::fromLatin1(request.target),
              QString("/api/update?platform=linux&version=1.7.0&build=%1&lang=en").arg(ours));
    EXPECT_EQ(request.header("Accept"), "application/json");

    // A hand-written body checks that a plain integer size is read as given.
    server.answer("/api/update", {.body = R"({"latest":{"version":"2.0","url":"https://localhost/a","sha256":")"
                                          + kDigest.toLatin1() + R"(","size":1234}})"});
    const auto sized = await(service.fetchLatest("en"));
    ASSERT_TRUE(sized.value && *sized.value);
    EXPECT_EQ((*sized.value)->size, 1234);
    // A top-level array, an object without "latest" and a bare string are each valid JSON holding
    // no entry.
    for (const QByteArray &body : {QByteArray(R"([{"latest":{}}])"), QByteArray(R"({"other":1})"), QByteArray("\"text\"")}) {
        server.answer("/api/update", {.body = body});
        const auto outcome = await(service.fetchLatest("en"));
        EXPECT_TRUE(outcome.value && !*outcome.value) << body.constData() << ": valid JSON, no entry, no error";
    }
}

TEST_F(UpdateServiceTest, ManifestStatusesAndBrokenAnswers)
{
    // A failure of none means the fetch finishes with nothing offered; a null message means the
    // message is not compared.
    const struct {
        FakeAnswer answer;
        std::optional<UpdateFailure> failure; // none: nothing offered
        const char *message;
        const char *why;
    } cases[] = {
        {{.status = 204}, {}, "", "no content"},
        {{.status = 404}, {}, "", "no manifest"},
        {{.status = 500, .body = "oops"}, UpdateFailure::network, "HTTP 500", "server error"},
        {{.status = 301, .location = "https://localhost/elsewhere"}, UpdateFailure::network, "HTTP 301",
         "a redirect is not followed"},
        {{.body = "<html>busy</html>"}, UpdateFailure::badManifest, "", "not JSON"},
        {{.body = "{\"latest\": \"\xff\xfe\"}"}, UpdateFailure::badManifest, "", "not UTF-8"},
        {{.body = "{} {}"}, UpdateFailure::badManifest, "", "two values"},
        {{.hold = true}, UpdateFailure::network, nullptr, "no answer within the time-out"},
    };
    for (const auto &c : cases) {
        server.answer("/api/update", c.answer);
        const auto outcome = await(service.fetchLatest("en"));
        ASSERT_TRUE(outcome.finished) << c.why;
        EXPECT_EQ(outcome.failure, c.failure) << c.why << ": " << outcome.message.toStdString();
        if (c.message) {
            EXPECT_EQ(outcome.message, c.message) << c.why;
        }
        if (!c.failure) {
            EXPECT_TRUE(outcome.value && !*outcome.value) << c.why;
        }
    }
    // Frees the connection held by the last case so it does not linger into later requests.
    server.release();

    // A closed loopback port for every service makes the connection fail outright.
    test::ScopedServiceSettings offline(test::loopbackServices(test::closedLoopbackUrl()));
    EXPECT_EQ(await(service.fetchLatest("en")).failure, UpdateFailure::network) << "no connection";
    // what() names the failure kind and adds the message after a colon only when one is given.
    EXPECT_STREQ(UpdateException(UpdateFailure::network, QString("HTTP 500")).what(),
                 "UpdateException(UpdateFailure.network: HTTP 500)");
    EXPECT_STREQ(UpdateException(UpdateFailure::badManifest).what(), "UpdateException(UpdateFailure.badManifest)");
}

TEST_F(UpdateServiceTest, DownloadsThroughThreeRedirectsIntoAPrivateFolder)
{
    // About 300 kB ending in a marker, so a body cut short would differ at its end.
    const QByteArray bytes = QByteArray(300'000, 'x') + "end";
    UpdateInfo info = package(bytes, "/final.deb");
    // Three redirects, 302, 307 and 308, the second with a path relative to the current host;
    // together with the final fetch they make four requests.
    server.answer("/one", {.status = 302, .body = "moved", .location = allowed("/two").toEncoded()});
    server.answer("/two", {.status = 307, .location = "/three"}); // relative, same host
    server.answer("/three", {.status = 308, .location = allowed("/final.deb").toEncoded()});
    info.url = allowed("/one");
    // An older download of the same name is replaced.
    QDir().mkpath(dir.filePath("cache/update"));
    QFile old(dir.filePath("cache/update/ZuvoPDFDesk-Setup-1.8.0.deb"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    // Opens the folder to group and others first, so the checks below show the download closes it
    // again while the owner keeps full access.
    QFile::setPermissions(dir.filePath("cache/update"), QFile::Permissions(0x7755));

    // Progress arrives as fractions of the whole and must never fall, ending at exactly 1.0.
    QList<double> progress;
    const auto outcome = await(service.download(info, [&](double p) { progress << p; }));
    ASSERT_TRUE(outcome.value) << outcome.message.toStdString();
    EXPECT_EQ(*outcome.value, dir.filePath("cache/update/ZuvoPDFDesk-Setup-1.8.0.deb"));
    QFile file(*outcome.value);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(dir.filePath("cache/update")).permissions() & 0x0077, 0) << "nobody else may enter";
    EXPECT_EQ(QFileInfo(dir.filePath("cache/update")).permissions() & 0x7000, 0x7000);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_EQ(server.requests().size(), 4);

    // Handed over only after a second look at its digest.
    EXPECT_FALSE(await(service.launchInstaller(*outcome.value, info.sha256)).failure);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(*outcome.value)});
    EXPECT_TRUE(QFileInfo::exists(*outcome.value)) << "kept for the installer";
}

TEST_F(UpdateServiceTest, RedirectsOnlyToAllowedHttpsHostsAndAtMostThree)
{
    const QByteArray bytes = "package";
    UpdateInfo info = package(bytes, "/final.deb");
    // Four redirects in a row, one more than the three allowed.
    server.answer("/r1", {.status = 302, .location = allowed("/r2").toEncoded()});
    server.answer("/r2", {.status = 302, .location = allowed("/r3").toEncoded()});
    server.answer("/r3", {.status = 302, .location = allowed("/r4").toEncoded()});
    server.answer("/r4", {.status = 302, .location = allowed("/final.deb").toEncoded()});
    // A plain-http address on the same server, refused because it is not HTTPS.
    const QByteArray plain = QStringLiteral("http://localhost:%1/final.deb").arg(server.port()).toLatin1();
    server.answer("/to-http", {.status = 302, .location = plain});
    server.answer("/to-foreign", {.status = 302, .location = foreign("/final.deb").toEncoded()});
    server.answer("/gone", {.status = 410});

    // For r1 the fourth redirect is refused before it is followed. A redirect to http or to
    // another host counts as a bad file, with the refused address in the message, and a 410 counts
    // as a network failure.
    const struct {
        QUrl start;
        UpdateFailure failure;
        QString message;
    } cases[] = {
        {allowed("/r1"), UpdateFailure::network, "too many redirects"},
        {allowed("/to-http"), UpdateFailure::badFile, "redirect to " + QString::fromLatin1(plain)},
        {allowed("/to-foreign"), UpdateFailure::badFile, "redirect to " + foreign("/final.deb").toString()},
        {allowed("/gone"), UpdateFailure::network, "HTTP 410"},
    };
    for (const auto &c : cases) {
        const qsizetype before = server.requests().size();
        info.url = c.start;
        const auto outcome = await(service.download(info));
        ASSERT_TRUE(outcome.finished) << c.start.toString().toStdString();
        EXPECT_EQ(outcome.failure, c.failure) << c.start.toString().toStdString();
        EXPECT_EQ(outcome.message, c.message);
        // A refused download leaves nothing in the folder.
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(", ").toStdString();
        // The package path must never be requested, not even at the end of the redirect chain.
        for (qsizetype i = before; i < server.requests().size(); ++i)
            EXPECT_NE(server.requests()[i].path(), "/final.deb") << "never fetched from a refused address";
    }
}

TEST_F(UpdateServiceTest, AWrongSizeOrDigestOrAStallLeavesNoFile)
{
    const QByteArray bytes(4096, 'p');
    const UpdateInfo good = package(bytes);
    struct Case {
        const char *why;
        FakeAnswer answer;
        UpdateInfo info;
        UpdateFailure failure;
        QString message;
    };
    // Without a declared size, only the digest can catch the extra byte.
    UpdateInfo noSize = good;
    noSize.size.reset();
    UpdateInfo wrongDigest = good;
    wrongDigest.sha256 = sha256Hex("other");
    // stallBody sends the response head and then stops the body, which the service reports as a
    // stall. hold sends no head at all, and its message is not compared.
    const Case cases[] = {
        {"one byte short", {.body = bytes.left(bytes.size() - 1)}, good, UpdateFailure::badFile, "hash or size mismatch"},
        {"one byte long", {.body = bytes + "!"}, good, UpdateFailure::badFile, "hash or size mismatch"},
        {"one byte long, no size given", {.body = bytes + "!"}, noSize, UpdateFailure::badFile, "hash or size mismatch"},
        {"wrong digest", {.body = bytes}, wrongDigest, UpdateFailure::badFile, "hash or size mismatch"},
        {"stalled body", {.body = bytes, .stallBody = true}, good, UpdateFailure::network, "download stalled"},
        {"no response head", {.body = bytes, .hold = true}, good, UpdateFailure::network, {}},
    };
    for (const Case &c : cases) {
        server.answer("/pkg.deb", c.answer);
        const auto outcome = await(service.download(c.info));
        ASSERT_TRUE(outcome.finished) << c.why;
        EXPECT_EQ(outcome.failure, c.failure) << c.why << ": " << outcome.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(outcome.message, c.message) << c.why;
        }
        EXPECT_TRUE(filesLeft().isEmpty()) << c.why;
    }
    // Frees the connection held by the last case.
    server.release();
}

// Each version's package has its own name: without this they would pile up
// in the cache, one per version.
TEST_F(UpdateServiceTest, TheNextCheckKeepsOnlyTheLastPackage)
{
    server.answer("/api/update", {.status = 204});
    const auto sortedFilesLeft = [&] {
        QStringList names = filesLeft();
        names.sort();
        return names;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each placed file gets a modification time some days back, so the downloaded package is the
    // newest package in the folder.
    const auto place = [&](const QString &name, int daysAgo) {
        QFile file(dir.filePath("cache/update/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.flush();
        EXPECT_TRUE(file.setFileTime(now.addDays(-daysAgo), QFileDevice::FileModificationTime));
    };
    QDir().mkpath(dir.filePath("cache/update"));
    place("ZuvoPDFDesk-Setup-1.7.5.deb", 30);
    place("ZuvoPDFDesk-Setup-1.9.0.deb", 20); // a higher version, but not the last one fetched
    place("notes.txt", 40);

    // A download is the newest file: older ones go at the next check.
    const auto downloaded = await(service.download(package("new package")));
    ASSERT_TRUE(downloaded.value) << downloaded.message.toStdString();
    // Placed after the download but with older times, these show that a later version name or a
    // partial download does not count as the last package.
    place("ZuvoPDFDesk-Setup-1.8.1.deb", 10);
    place(".ZuvoPDFDesk-Setup-1.8.1.deb-Ab12Cd", 10); // a download cut off mid-way
    EXPECT_EQ(filesLeft().size(), 6) << "nothing goes before a check";

    // Even though the fetch answers 204, it cleans the folder: every package except the downloaded
    // one goes, the partial one included, while notes.txt, which is no package, stays.
    ASSERT_TRUE(await(service.fetchLatest("en")).value);
    EXPECT_EQ(sortedFilesLeft(), (QStringList{"ZuvoPDFDesk-Setup-1.8.0.deb", "notes.txt"}));
    QFile kept(*downloaded.value);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "new package");

    // It stays through further checks, and no folder is no failure.
    ASSERT_TRUE(await(service.fetchLatest("en")).value);
    EXPECT_EQ(sortedFilesLeft(), (QStringList{"ZuvoPDFDesk-Setup-1.8.0.deb", "notes.txt"}));
    // With the whole cache folder removed, a fetch with nothing to clean must still finish with a
    // value.
    ASSERT_TRUE(QDir(dir.filePath("cache")).removeRecursively());
    EXPECT_TRUE(await(service.fetchLatest("en")).value);
}

TEST_F(UpdateServiceTest, TheHandOverChecksTheFileAgainAndReportsAnOpenerThatFails)
{
    const QByteArray bytes = "a package";
    const UpdateInfo info = package(bytes);
    const auto downloaded = await(service.download(info));
    ASSERT_TRUE(downloaded.value);
    const QString path = *downloaded.value;

    // The file still matches its digest, so the failing opener yields an install failure.
    openerWorks = false;
    const auto refused = await(service.launchInstaller(path, info.sha256));
    EXPECT_EQ(refused.failure, UpdateFailure::install);

    // Swapped after the download: not handed over, and gone.
    openerWorks = true;
    opened.clear();
    // The file now differs from the offered digest, so launchInstaller refuses it as a bad file,
    // deletes it and never calls the opener.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("a package!");
    file.close();
    const auto swapped = await(service.launchInstaller(path, info.sha256));
    EXPECT_EQ(swapped.failure, UpdateFailure::badFile);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_EQ(await(service.launchInstaller(path, info.sha256)).failure, UpdateFailure::install) << "no file at all";
}

} // namespace
} // namespace zuvo
