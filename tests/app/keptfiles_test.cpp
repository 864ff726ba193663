#include "app/startup.h"
#include "core/keptfile.h"
#include "core/preferencestore.h"
#include "features/diagnostics/errorreporter.h"
#include "features/editor/signaturenotifier.h"
#include "features/update/updateservice.h"
#include "features/viewer/desktopshare.h"
#include "features/viewer/recentcache.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

struct Stat {
    mode_t type = 0;
    mode_t mode = 0;
};

Stat statOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_mode & S_IFMT, info.st_mode & 07777};
}

// One kind of file the app keeps, readied in `root`: the write (true: it
// says it wrote).
struct Started {
    std::function<bool()> write;
    QByteArray holds; // what the written file holds
    std::shared_ptr<void> keep; // what the write needs alive
};

// Each kind of file the app keeps: where it is written below `root`, and
// how its write is readied.
struct Kind {
    const char *what;
    std::function<QString(const QString &root)> name;
    std::function<Started(const QString &root)> start;
    QString otherKept = {}; // another name the app keeps in that folder, if any
    bool sweptAtStart = true; // false: its folder goes whole instead
};

std::vector<Kind> keptKinds()
{
    const QByteArray pdf = "%PDF-1.7 kept";
    const auto preferences = [](const QString &root) {
        return std::shared_ptr<PreferenceStore>(PreferenceStore::openInDataFolder(root + "/Brontell Labs/Zuvo PDF Desk"));
    };
    const auto preferenceFile = [](const QString &root) { return root + "/Brontell Labs/Zuvo PDF Desk/preferences.json"; };
    return {
        {"the preference file", preferenceFile, [=](const QString &root) {
             auto store = preferences(root);
             return Started{[store] { return store->setString("theme_mode_v1", "dark").result(); },
                            "\"zuvo.theme_mode_v1\": \"dark\"", store};
         }},
        {"a stored signature", preferenceFile, [=](const QString &root) {
             auto store = preferences(root);
             auto signature = std::make_shared<SignatureNotifier>(*store);
             return Started{[signature] { return signature->save("\x89PNG sig").result(); },
                            QByteArray(SignatureNotifier::kKey) + "\": \"" + QByteArray("\x89PNG sig").toBase64(),
                            std::make_shared<std::pair<decltype(store), decltype(signature)>>(store, signature)};
         }},
        {"an error-report draft", preferenceFile, [=](const QString &root) {
             auto store = preferences(root);
             return Started{[store, name = preferenceFile(root)] {
                                // The reporter queues without telling whether the file took it.
                                ErrorReporter::install(*store);
                                QFuture<void> captured = ErrorReporter::capture("platform", "a draft", "");
                                const bool queued = waitFor([&] { return captured.isFinished(); });
                                ErrorReporter::uninstall();
                                PreferenceStore::waitForWrites();
                                return queued && statOf(name).type == S_IFREG
                                       && contents(name).contains(ErrorReporter::kPendingKey);
                            },
                            ErrorReporter::kPendingKey, store};
         }},
        {"a recent copy",
         [](const QString &root) {
             return root + "/Brontell Labs/Zuvo PDF Desk/recent_cache/" + RecentCache::cacheFileName(root + "/a.pdf");
         },
         [=](const QString &root) {
             writeBytes(root + "/a.pdf", pdf);
             auto cache = std::make_shared<RecentCache>(
                 [root] { return std::optional<QString>(root + "/Brontell Labs/Zuvo PDF Desk"); });
             EXPECT_TRUE(cache->folder().has_value());
             return Started{[cache, root, pdf] {
                                cache->storeNow(root + "/a.pdf");
                                return cache->read(root + "/a.pdf") == pdf;
                            },
                            pdf, cache};
         },
         RecentCache::cacheFileName("/b.pdf")},
        {"a share copy", [](const QString &root) { return root + "/zuvo-share-abcdef/Report.pdf"; },
         [=](const QString &root) {
             EXPECT_TRUE(QDir().mkpath(root + "/zuvo-share-abcdef"));
             return Started{[root, pdf] {
                                try {
                                    desktopshare::writeCopyInto(root + "/zuvo-share-abcdef", "Report.pdf", pdf);
                                    return true;
                                } catch (const std::runtime_error &) {
                                    return false;
                                }
                            },
                            pdf, nullptr};
         },
         "Other.pdf", false},
        {"the downloaded update",
         [](const QString &root) { return root + "/cache/update/" + UpdateService::fileName("1.8.0"); },
         [=](const QString &root) {
             test::trustTestAuthority();
             auto server = std::make_shared<test::FakeHttpServer>();
             ServiceSettings settings = test::loopbackServices(server->baseUrl());
             settings.downloadHost = "localhost";
             auto services = std::make_shared<test::ScopedServiceSettings>(settings);
             server->answer("/pkg.deb", {.body = pdf});
             const UpdateInfo info{
                 .version = "1.8.0",
                 .url = QUrl(QString("https://localhost:%1/pkg.deb").arg(server->port())),
                 .sha256 = QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()),
                 .size = qint64(pdf.size())};
             auto service = std::make_shared<UpdateService>(UpdateService::Options{.folder = root + "/cache/update"});
             // The download starts here; the file is written once the body is in.
             auto download = std::make_shared<QFuture<QString>>(service->download(info));
             return Started{[download] {
                                return waitFor([&] { return download->isFinished(); })
                                       && !download->isCanceled() && [&] {
                                              try {
                                                  return !download->result().isEmpty();
                                              } catch (...) {
                                                  return false;
                                              }
                                          }();
                            },
                            pdf, std::make_shared<std::tuple<decltype(server), decltype(services), decltype(service)>>(
                                     server, services, service)};
         },
         UpdateService::fileName("1.7.9")},
    };

}

// Every file the app keeps goes through the one writer: a link or pipe
// planted at its name, before the start or between the start and the write,
// is left alone (a link's target keeps its bytes) and the log says so once;
// with nothing planted the file is written, 0600.
TEST(KeptFiles, NoneIsWrittenThroughALinkOrPipeAtItsName)
{
    const std::vector<Kind> kinds = keptKinds();
    QTemporaryDir home;
    const QString mine = home.filePath("mine.txt");
    const QByteArray myBytes = "the user's own notes\n";
    writeBytes(mine, myBytes);
    enum class When { none, beforeStart, beforeWrite };
    enum class What { link, pipe };
    const auto plant = [&](What what, const QString &name) {
        return what == What::link ? QFile::link(mine, name)
                                  : ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
    };
    for (const Kind &kind : kinds) {
        for (const auto &[when, what, label] :
             {std::tuple{When::none, What::link, "nothing planted"},
              std::tuple{When::beforeStart, What::link, "a link planted before the start"},
              std::tuple{When::beforeWrite, What::link, "a link planted between the start and the write"},
              std::tuple{When::beforeStart, What::pipe, "a pipe planted before the start"},
              std::tuple{When::beforeWrite, What::pipe, "a pipe planted between the start and the write"}}) {
            SCOPED_TRACE(std::string(kind.what) + ", " + label);
            QTemporaryDir root;
            const QString name = kind.name(root.path());
            Started started;
            const QStringList log = loggedWarnings([&] {
                if (when == When::beforeStart) {
                    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath()));
                    ASSERT_TRUE(plant(what, name));
                }
                started = kind.start(root.path());
                if (when == When::beforeWrite) {
                    ASSERT_TRUE(plant(what, name));
                }
                EXPECT_EQ(started.write(), when == When::none);
                PreferenceStore::waitForWrites();
            });
            if (when == When::none) {
                EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
                EXPECT_EQ(statOf(name).type, mode_t(S_IFREG));
                EXPECT_EQ(statOf(name).mode, 0600u);
                EXPECT_TRUE(contents(name).contains(started.holds)) << contents(name).left(300).toStdString();
                continue;
            }
            EXPECT_EQ(log.size(), 1) << log.join('\n').toStdString();
            EXPECT_TRUE(log.value(0).contains(name)) << log.join('\n').toStdString();
            EXPECT_EQ(statOf(name).type, what == What::link ? mode_t(S_IFLNK) : mode_t(S_IFIFO));
            if (what == What::link) {
                EXPECT_EQ(QFile::symLinkTarget(name), mine);
            }
            EXPECT_EQ(contents(mine), myBytes);
            // No half-written file is left beside the name.
            EXPECT_EQ(QDir(QFileInfo(name).absolutePath())
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                      QStringList{QFileInfo(name).fileName()});
        }
    }
}

// What a killed write leaves (".<name>-" and six letters or digits, 0600,
// half its bytes) goes the next time that name is written, or at the next
// start, in every folder the app keeps files in; at the start, what a write of
// another name the app keeps there left goes too. Nothing else goes: a
// user's file of a like name (".notes-backup" is "." + a name + "-" + six
// letters), a temporary's name for a file the app does not keep there, a
// link, folder, pipe, another user's file or a hard link named as a
// temporary, and the file of a write still running.
TEST(KeptFiles, WhatAKilledWriteLeftGoesAtTheNextWriteOrStart)
{
    QTemporaryDir home;
    const QString mine = home.filePath("mine.txt");
    writeBytes(mine, "the user's own notes\n");
    enum class Next { write, start };
    for (const Kind &kind : keptKinds()) {
        for (const Next next : {Next::write, Next::start}) {
            if (next == Next::start && !kind.sweptAtStart)
                continue;
            SCOPED_TRACE(std::string(kind.what) + (next == Next::write ? ", next write" : ", next start"));
            QTemporaryDir root;
            const QString name = kind.name(root.path());
            const QDir folder = QFileInfo(name).absolutePath();
            ASSERT_TRUE(QDir().mkpath(folder.path()));
            const QString file = QFileInfo(name).fileName();
            // A write of the name under way (opened first: an open sweeps
            // its name's leftovers): its new file is spared.
            KeptFile running(name);
            ASSERT_TRUE(running.open());
            ASSERT_TRUE(running.write("still being written"));
            QStringList leftovers = {"." + file + "-Ab3dE9"}, leftAtWrite;
            if (!kind.otherKept.isEmpty())
                (next == Next::start ? leftovers : leftAtWrite).append("." + kind.otherKept + "-zZ09aB");
            for (const QString &leftover : leftovers + leftAtWrite) {
                writeBytes(folder.filePath(leftover), "{\"zuvo.theme_mo");
                ASSERT_TRUE(QFile::setPermissions(folder.filePath(leftover), QFile::ReadOwner | QFile::WriteOwner));
            }
            // Like names that are not what a write of a kept file leaves.
            const QStringList userFiles = {".notes-backup", ".notes.txt-Ab3dE9", "." + file + "-old",
                                           file + "-Ab3dE9", "." + file + "-Ab3dE9x", "." + file + ".Ab3dE9",
                                           ".-Ab3dE9", "." + file + "-Ab3d_9"};
            for (const QString &user : userFiles)
                writeBytes(folder.filePath(user), "mine");
            // Named as a leftover, but not a file the app wrote.
            ASSERT_TRUE(QFile::link(mine, folder.filePath("." + file + "-Lk12Mn")));
            ASSERT_EQ(::link(QFile::encodeName(mine).constData(),
                             QFile::encodeName(folder.filePath("." + file + "-Hl12Mn")).constData()), 0);
            ASSERT_TRUE(folder.mkdir("." + file + "-Dr12Mn"));
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("." + file + "-Pp12Qq")).constData(), 0600), 0);
            const bool asRoot = ::geteuid() == 0;
            if (asRoot) { // another user's file, as only root can plant it
                writeBytes(folder.filePath("." + file + "-Ou12Vw"), "theirs");
                ASSERT_EQ(::chown(QFile::encodeName(folder.filePath("." + file + "-Ou12Vw")).constData(), 65534, 65534), 0);
            }

            if (next == Next::write) {
                Started started = kind.start(root.path());
                EXPECT_TRUE(started.write());
                PreferenceStore::waitForWrites();
            } else {
                removeUnfinishedKeptWrites(root.path() + "/Brontell Labs/Zuvo PDF Desk", root.path() + "/cache");
            }

            for (const QString &leftover : leftovers)
                EXPECT_FALSE(QFileInfo::exists(folder.filePath(leftover))) << leftover.toStdString();
            for (const QString &leftover : leftAtWrite)
                EXPECT_TRUE(QFileInfo::exists(folder.filePath(leftover))) << leftover.toStdString();
            for (const QString &user : userFiles)
                EXPECT_EQ(contents(folder.filePath(user)), "mine") << user.toStdString();
            EXPECT_EQ(QFile::symLinkTarget(folder.filePath("." + file + "-Lk12Mn")), mine);
            EXPECT_EQ(contents(folder.filePath("." + file + "-Hl12Mn")), "the user's own notes\n");
            EXPECT_EQ(statOf(folder.filePath("." + file + "-Dr12Mn")).type, mode_t(S_IFDIR));
            EXPECT_EQ(statOf(folder.filePath("." + file + "-Pp12Qq")).type, mode_t(S_IFIFO));
            if (asRoot) {
                EXPECT_EQ(contents(folder.filePath("." + file + "-Ou12Vw")), "theirs");
            }
            EXPECT_EQ(running.commit(), KeptFileOutcome::written);
            EXPECT_EQ(contents(name), "still being written");
        }
    }
}

// Each prune of the app's kept files (the recent copies, the downloaded
// packages, the damaged preference files set aside) keeps its newest few
// copies and removes the older ones it wrote; what stands there under the
// same naming but was not written by it (another user's file, a pipe, a link,
// a hard link to a file elsewhere), and files of other names, stay and are not
// counted, though older than every copy.
TEST(KeptFiles, APruneTakesOnlyTheFilesItWrote)
{
    struct Prune {
        const char *what;
        QString folder; // below the root
        std::function<QString(int i)> named; // the prune's own naming; a higher i is newer
        int kept;
        // Runs the prune, on a folder that holds `kept` + 2 of its files; the
        // names that stay: the newest, and any file the run wrote.
        std::function<QStringList(const QString &root)> run;
    };
    const QString data = "Brontell Labs/Zuvo PDF Desk";
    const auto recentName = [](int i) { return RecentCache::cacheFileName(QString("/old/%1.pdf").arg(i)); };
    const auto packageName = [](int i) { return UpdateService::fileName(QString("1.%1.0").arg(i)); };
    const auto asideName = [](int i) { return QString("preferences.json.damaged-%1-120000-000").arg(20200101 + i); };
    const Prune prunes[] = {
        {"the recent copies", data + "/recent_cache", recentName, RecentCache::kKeptFiles,
         [&](const QString &root) {
             writeBytes(root + "/new.pdf", "%PDF new");
             RecentCache([root, data] { return std::optional<QString>(root + "/" + data); }).storeNow(root + "/new.pdf");
             QStringList stay{RecentCache::cacheFileName(root + "/new.pdf")};
             for (int i = 3; i < RecentCache::kKeptFiles + 2; ++i)
                 stay.append(recentName(i));
             return stay;
         }},
        {"the downloaded packages", "cache/update", packageName, 1,
         [&](const QString &root) {
             UpdateService(UpdateService::Options{.folder = root + "/cache/update"}).removeOlderPackages();
             return QStringList{packageName(2)};
         }},
        {"the damaged preference files set aside", data, asideName, PreferenceStore::kSetAsideKept,
         [&](const QString &root) {
             writeBytes(root + "/" + data + "/preferences.json", "{damaged");
             loggedWarnings([&] { PreferenceStore::openInDataFolder(root + "/" + data); });
             QStringList stay = QDir(root + "/" + data).entryList({"preferences.json.damaged-*"}, QDir::Files);
             stay.removeIf([](const QString &name) { return name.startsWith("preferences.json.damaged-2020"); });
             EXPECT_EQ(stay.size(), 1) << "the one set aside now";
             return stay + QStringList{asideName(PreferenceStore::kSetAsideKept), asideName(PreferenceStore::kSetAsideKept + 1)};
         }},
    };
    QTemporaryDir home;
    const QString mine = home.filePath("mine.txt");
    writeBytes(mine, "the user's own notes\n");
    const bool asRoot = ::geteuid() == 0;
    for (const Prune &prune : prunes) {
        SCOPED_TRACE(prune.what);
        QTemporaryDir root;
        const QDir folder(root.filePath(prune.folder));
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const auto age = [&](const QString &name, int daysAgo) {
            const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(daysAgo) * 86400;
            const timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.filePath(name)).constData(), times,
                                  AT_SYMLINK_NOFOLLOW), 0) << name.toStdString();
        };
        QStringList own;
        for (int i = 0; i < prune.kept + 2; ++i) {
            own.append(prune.named(i));
            writeBytes(folder.filePath(own.last()), "a copy");
            ASSERT_TRUE(QFile::setPermissions(folder.filePath(own.last()), QFile::ReadOwner | QFile::WriteOwner));
            age(own.last(), prune.kept + 2 - i);
        }
        // Named as the prune names its files (older and lower than every one
        // of them), but not written by it.
        const QString theirs = prune.named(-1), pipe = prune.named(-2), link = prune.named(-3),
                      hardLink = prune.named(-4);
        ASSERT_TRUE(QFile::link(mine, folder.filePath(link)));
        ASSERT_EQ(::link(QFile::encodeName(mine).constData(), QFile::encodeName(folder.filePath(hardLink)).constData()), 0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(pipe)).constData(), 0600), 0);
        if (asRoot) { // only root can give a file away
            writeBytes(folder.filePath(theirs), "theirs");
            ASSERT_EQ(::chown(QFile::encodeName(folder.filePath(theirs)).constData(), 65534, 65534), 0);
        }
        const QStringList userFiles = {".notes-backup", "notes.txt"};
        for (const QString &user : userFiles)
            writeBytes(folder.filePath(user), "mine");
        for (const QString &planted : userFiles + QStringList{link, hardLink, pipe} + (asRoot ? QStringList{theirs} : QStringList{}))
            age(planted, 400);

        QStringList stay = prune.run(root.path());
        stay.sort();
        QStringList left;
        for (const QString &name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (own.contains(name) || stay.contains(name))
                left.append(name);
        left.sort();
        EXPECT_EQ(left, stay);
        EXPECT_EQ(left.size(), prune.kept);
        for (const QString &user : userFiles)
            EXPECT_EQ(contents(folder.filePath(user)), "mine") << user.toStdString();
        EXPECT_EQ(QFile::symLinkTarget(folder.filePath(link)), mine);
        EXPECT_EQ(contents(folder.filePath(hardLink)), "the user's own notes\n");
        EXPECT_EQ(statOf(folder.filePath(pipe)).type, mode_t(S_IFIFO));
        if (asRoot) {
            EXPECT_EQ(contents(folder.filePath(theirs)), "theirs");
        }
    }
}

// The folder is synced after the rename; when that fails the write fails
// and says why, but a folder that cannot be synced at all (EINVAL, as some
// network file systems answer) has nothing more to give.
TEST(KeptFiles, AFailedFolderSyncFailsTheWrite)
{
    struct Case {
        int error;
        KeptFileOutcome outcome;
    };
    static int s_error = 0;
    for (const Case c : {Case{EIO, KeptFileOutcome::failed}, Case{ENOSPC, KeptFileOutcome::failed},
                         Case{EINVAL, KeptFileOutcome::written}}) {
        SCOPED_TRACE(::strerror(c.error));
        QTemporaryDir root;
        s_error = c.error;
        const FolderSync before = setFolderSync([](int) {
            errno = s_error;
            return -1;
        });
        KeptFile file(root.filePath("kept.json"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("{}"));
        EXPECT_EQ(file.commit(), c.outcome);
        setFolderSync(before);
        if (c.outcome == KeptFileOutcome::failed) {
            EXPECT_EQ(file.errorString(), QString::fromLocal8Bit(::strerror(c.error)));
        }
        // Nothing half-written stays beside it either way.
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"kept.json"});
    }
}

} // namespace
} // namespace zuvo
