/*
 * Tests the update notifier that sits on top of the update service, using the fake HTTPS server
 * and a fixed clock from the test base. Every notifier built by make() shares one preference
 * store, one update folder and one recording opener. A second or third notifier therefore stands
 * for the next start of the program and sees what earlier ones saved: the last check time, a
 * snooze and a mandatory offer. Checks are started with checkNow() or checkOnLaunch() and awaited
 * with settle(). The phase, row texts and window flag are then compared with fixed English
 * strings.
 */
#include "core/notices.h"
#include "core/preferencestore.h"
#include "features/update/updatenotifier.h"
#include "l10n/applocalizations.h"
#include "support/testing.h"
#include "updatetestbase.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

namespace zuvo {
namespace {

using test::FakeAnswer;
using test::sha256Hex;

constexpr qint64 kHour = 3'600'000;

class UpdateNotifierTest : public test::UpdateTestBase {
protected:
    // English is set before every test, since row, status and ready texts are compared with
    // literal English strings.
    void SetUp() override { L10n::instance().setLanguage("en"); }

    std::unique_ptr<UpdateNotifier> make()
    {
        // The options keep the clock's address and a lambda that captures this, so each notifier
        // depends on the fixture staying alive; the tests hold notifiers only in locals.
        UpdateNotifier::Options options;
        options.clock = &clock;
        options.language = [] { return QStringLiteral("en-US"); };
        // The opener records each file it is handed and returns openerWorks, so a test makes the
        // installer hand-over fail by clearing that flag first.
        options.service = {.folder = dir.filePath("update"), .openFile = [this](const QUrl &file) {
                               opened << file;
                               return openerWorks;
                           }};
        return std::make_unique<UpdateNotifier>(*store, std::move(options));
    }
    // The manifest offers `version` of a package served at /pkg.deb.
    void offer(const QString &version, bool mandatory = false)
    {
        // The body, digest and size all come from the same bytes, so a download of /pkg.deb passes
        // its check unless a test changes the answer afterwards.
        server.answer("/pkg.deb", {.body = package});
        server.answer("/api/update", {.body = test::manifestBody({{"version", version},
                                                                  {"url", allowed("/pkg.deb").toString()},
                                                                  {"sha256", sha256Hex(package)},
                                                                  {"size", package.size()},
                                                                  {"notes", QJsonArray{"Faster"}},
                                                                  {"mandatory", mandatory}})});
    }
    qint64 nowMs() const { return clock.at.toMSecsSinceEpoch(); }
    // Counts only manifest fetches in the server's whole log, so tests compare with a count taken
    // before a step rather than with zero.
    qsizetype manifestRequests() const
    {
        qsizetype n = 0;
        for (const auto &request : server.requests())
            n += request.path() == "/api/update";
        return n;
    }
    static std::chrono::milliseconds launchDelay() { return ServiceSettings::current().updateLaunchDelay; }
    // Returns once a launch check started by now has begun: timers fire in
    // the order they end, however slow the machine, and the app's may end up
    // to 5 % late.
    static bool pastLaunchDelay()
    {
        bool past = false;
        // Example: with a 2 s launch delay this fires at 2.2 s, while the first test's sampling
        // timer fires at 1.8 s. Precise timers keep those 10 % margins from being widened by
        // coarse timer slack.
        QTimer::singleShot(launchDelay() * 11 / 10, Qt::PreciseTimer, [&past] { past = true; });
        return waitFor([&past] { return past; });
    }
    static bool settle(UpdateNotifier &updates)
    {
        // Any phase other than checking, downloading and installing counts as settled, including
        // idle and failed. The waitFor result is passed on so callers can assert it.
        return waitFor([&] {
            const UpdatePhase phase = updates.state().phase;
            return phase != UpdatePhase::checking && phase != UpdatePhase::downloading
                   && phase != UpdatePhase::installing;
        });
    }
    void check(UpdateNotifier &updates)
    {
        // An ASSERT in a void helper returns only from the helper, so callers go on after a failed
        // settle.
        updates.checkNow();
        ASSERT_TRUE(settle(updates));
    }

    test::FixedClock clock;
    // Opened once per test on a file in the base's folder; every notifier made by make() reads and
    // writes this same store.
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("prefs.json"));
    QByteArray package = QByteArray(2000, 'z');
    QList<QUrl> opened;
    bool openerWorks = true;
};

TEST_F(UpdateNotifierTest, TheLaunchCheckRunsSilentlyWhenTheLastOneIsSixHoursOldOrInTheFuture)
{
    const struct {
        std::optional<qint64> lastCheckAgo; // none: never checked
        bool checks;
        const char *why;
    } cases[] = {
        {5 * kHour + 59 * 60'000, false, "5 h 59 min ago"},
        {6 * kHour, true, "6 h ago"},
        {-kHour, true, "in the future (clock turned back)"},
        {std::nullopt, true, "never"},
    };
    // The manifest offers nothing, so a check that ran shows only as one more request and a new
    // last-check time.
    server.answer("/api/update", {.status = 204});
    for (const auto &c : cases) {
        // Stores the last check that many milliseconds before the fixed now: 6 h ago stores
        // nowMs() - 21 600 000, and the negative offset puts it an hour ahead of the clock.
        if (c.lastCheckAgo)
            store->setInt(UpdateNotifier::kLastCheckKey, nowMs() - *c.lastCheckAgo);
        else
            store->remove(UpdateNotifier::kLastCheckKey);
        // A fresh notifier per case reads the stored time, as a new start would.
        auto updates = make();
        const qsizetype before = manifestRequests();
        qsizetype beforeTheDelay = -1;
        // Samples the request count at 90 % of the launch delay, before the notifier's own timer
        // may fire.
        QTimer::singleShot(launchDelay() * 9 / 10, Qt::PreciseTimer, [&] { beforeTheDelay = manifestRequests(); });
        updates->checkOnLaunch();
        updates->checkOnLaunch(); // once per run
        ASSERT_TRUE(waitFor([&] { return beforeTheDelay >= 0; }));
        EXPECT_EQ(beforeTheDelay, before) << c.why << ": nothing before the launch delay";
        ASSERT_TRUE(pastLaunchDelay());
        ASSERT_TRUE(settle(*updates));
        // Only 5 h 59 min ago stays under six hours; exactly 6 h, a future time and no record each
        // add one request.
        EXPECT_EQ(manifestRequests(), before + (c.checks ? 1 : 0)) << c.why;
        EXPECT_EQ(updates->state().phase, UpdatePhase::idle) << c.why << ": a silent check shows nothing";
        EXPECT_EQ(updates->rowStatus(), "") << c.why;
        if (c.checks) {
            EXPECT_EQ(store->getInt(UpdateNotifier::kLastCheckKey), nowMs()) << c.why;
        }
    }
}

TEST_F(UpdateNotifierTest, ChecksSayWhatTheyFoundAndAFailedSilentOneLeavesNoTrace)
{
    auto updates = make();
    server.answer("/api/update", {.status = 204});
    check(*updates);
    EXPECT_EQ(updates->state().phase, UpdatePhase::upToDate);
    EXPECT_EQ(updates->rowStatus(), "You have the latest version.");
    EXPECT_EQ(updates->rowButton(), "Check for updates");

    // A manual check that fails shows the row's failure line; no window.
    store->setInt(UpdateNotifier::kLastCheckKey, 1);
    server.answer("/api/update", {.status = 503});
    check(*updates);
    EXPECT_EQ(updates->state().phase, UpdatePhase::failed);
    EXPECT_EQ(updates->rowStatus(), "The update failed. Check your connection and try again.");
    EXPECT_FALSE(updates->showWindow());
    EXPECT_EQ(store->getInt(UpdateNotifier::kLastCheckKey), 1) << "only a check without error is recorded";

    // The same failure at launch: nothing shown, nothing recorded.
    auto launched = make();
    launched->checkOnLaunch();
    // The two manual checks made two manifest requests, so the third is the launch check. Waiting
    // for it keeps settle() from passing before the delayed check has even begun.
    ASSERT_TRUE(waitFor([&] { return manifestRequests() == 3; }));
    ASSERT_TRUE(settle(*launched));
    EXPECT_EQ(launched->state().phase, UpdatePhase::idle);
    EXPECT_EQ(launched->rowStatus(), "");
    EXPECT_EQ(store->getInt(UpdateNotifier::kLastCheckKey), 1);

    // Offline.
    test::ScopedServiceSettings offline(test::loopbackServices(test::closedLoopbackUrl()));
    check(*updates);
    EXPECT_EQ(updates->state().phase, UpdatePhase::failed);
    EXPECT_EQ(updates->state().failure, UpdateFailure::network);
}

TEST_F(UpdateNotifierTest, LaterPutsAVersionOffForADay)
{
    offer("1.8.0");
    auto updates = make();
    check(*updates);
    ASSERT_TRUE(updates->showWindow());
    EXPECT_EQ(updates->readyText(), "Zuvo PDF Desk 1.8.0 is ready (you have 1.7.0).");
    EXPECT_EQ(updates->notes(), QStringList{"Faster"});
    // later() saves the version and the current time in milliseconds, joined by @, as the snooze.
    updates->later();
    EXPECT_FALSE(updates->showWindow());
    EXPECT_EQ(store->getString(UpdateNotifier::kSnoozeKey), QString("1.8.0@%1").arg(nowMs()));

    // Silent checks on later starts.
    const struct {
        const char *version;
        qint64 after;
        bool hidden;
        bool mandatory;
        const char *why;
    } cases[] = {
        {"1.8.0", 23 * kHour, true, false, "the same version within 24 h"},
        {"1.8.1", kHour, false, false, "a newer version"},
        {"1.8.0", 24 * kHour, false, false, "after 24 h"},
        {"1.8.0", kHour, false, true, "a mandatory update ignores the snooze"},
    };
    // Each case moves the fixed clock relative to the moment the snooze was saved.
    const QDateTime start = clock.at;
    for (const auto &c : cases) {
        clock.at = start.addMSecs(c.after);
        offer(c.version, c.mandatory);
        // Without this, a case only an hour after the previous check would fall within six hours
        // and skip the launch check.
        store->remove(UpdateNotifier::kLastCheckKey);
        auto next = make();
        next->checkOnLaunch();
        // The offer is found and the phase becomes available even when the snooze applies; only
        // showWindow differs, and the row keeps offering the update.
        ASSERT_TRUE(waitFor([&] { return next->state().phase == UpdatePhase::available; })) << c.why;
        EXPECT_EQ(next->showWindow(), !c.hidden) << c.why;
        EXPECT_EQ(next->rowButton(), "Update now") << c.why;
        EXPECT_EQ(next->rowOffersUpdate(), true) << c.why;
        if (c.hidden) {
            next->reopen();
            EXPECT_TRUE(next->showWindow()) << c.why << ": the row's Update now opens it";
        }
        if (c.mandatory) {
            next->later();
            EXPECT_TRUE(next->showWindow()) << "a mandatory update cannot be put off";
        }
    }
}

TEST_F(UpdateNotifierTest, UpdateNowDownloadsAndHandsTheFileToTheDesktop)
{
    offer("1.8.0");
    auto updates = make();
    check(*updates);
    // Clears any earlier notice, so the one checked below can only come from this install.
    Notices::instance().dismiss();
    updates->install();
    // The phase turns to downloading as soon as install() returns, before any byte arrives.
    EXPECT_EQ(updates->state().phase, UpdatePhase::downloading);
    ASSERT_TRUE(waitFor([&] { return updates->state().phase == UpdatePhase::installing; }));
    EXPECT_EQ(updates->statusText(), "Opening the installer. When it has finished, restart Zuvo PDF Desk.");
    EXPECT_TRUE(updates->showWindow());
    // The saved file is named from the offered version and lies inside the notifier's update
    // folder.
    const QString file = dir.filePath("update/ZuvoPDFDesk-Setup-1.8.0.deb");

    // The program goes on: the window steps aside, the row still offers the
    // update and the line stays as a notice.
    ASSERT_TRUE(waitFor([&] { return updates->state().phase == UpdatePhase::available; }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(updates->state().hidden);
    EXPECT_EQ(updates->rowButton(), "Update now");
    EXPECT_TRUE(Notices::instance().shown());
    EXPECT_EQ(Notices::instance().text(), "Opening the installer. When it has finished, restart Zuvo PDF Desk.");
    EXPECT_TRUE(QFileInfo::exists(file)) << "kept for the installer";
    // Masks Qt's group and other permission flags: the folder must be closed to everyone but its
    // owner.
    EXPECT_EQ(QFileInfo(dir.filePath("update")).permissions() & 0x0077, 0);
    Notices::instance().dismiss();

    // An installer that does not open.
    openerWorks = false;
    // reopen() brings the window back first, as the row's button does, and the failed hand-over
    // then leaves the phase failed with the generic failure line and the window shown.
    updates->reopen();
    updates->install();
    ASSERT_TRUE(settle(*updates));
    EXPECT_EQ(updates->state().phase, UpdatePhase::failed);
    EXPECT_EQ(updates->statusText(), "The update failed. Check your connection and try again.");
    EXPECT_TRUE(updates->showWindow());
}

TEST_F(UpdateNotifierTest, ADownloadThatFailsItsCheckOffersTryAgainAndNothingInterruptsARunningOne)
{
    offer("1.8.0");
    auto updates = make();
    check(*updates);
    // One extra byte makes both the size and the digest disagree with the offer.
    server.answer("/pkg.deb", {.body = package + "x"});
    updates->install();
    ASSERT_TRUE(settle(*updates));
    EXPECT_EQ(updates->state().phase, UpdatePhase::failed);
    EXPECT_EQ(updates->state().failure, UpdateFailure::badFile);
    EXPECT_EQ(updates->statusText(),
              "The download failed the security check and was discarded. Please try again later.");
    EXPECT_TRUE(updates->showWindow());
    // The rejected download is deleted, so nothing is left in the folder.
    EXPECT_TRUE(QDir(dir.filePath("update")).isEmpty());

    // Try again: a new download, held on the wire.
    server.answer("/pkg.deb", {.body = package, .hold = true});
    const qsizetype before = server.requests().size();
    updates->install();
    ASSERT_TRUE(server.waitForRequests(before + 1));
    EXPECT_EQ(updates->state().phase, UpdatePhase::downloading);
    EXPECT_FALSE(updates->state().failure);
    // While the download runs, a second install, later() and a manual check must each be ignored.
    updates->install();
    updates->later();
    updates->checkNow();
    // Lets any work queued by those calls run before the requests are counted.
    runQueuedWork();
    EXPECT_EQ(server.requests().size(), before + 1) << "no second download and no check";
    EXPECT_EQ(updates->state().phase, UpdatePhase::downloading);
    EXPECT_FALSE(updates->state().hidden);

    // Progress is set by hand on a copy of the state; 0.374 is shown as 37%.
    UpdateState at = updates->state();
    at.progress = 0.374;
    updates->setState(at);
    EXPECT_EQ(updates->statusText(), "Downloading… 37%");
    // Releasing the held answer lets the download finish, pass its check and reach the opener
    // once.
    server.release();
    ASSERT_TRUE(settle(*updates));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(UpdateNotifierTest, AMandatoryUpdateShowsAgainAtTheNextStartUntilTheNewVersionRuns)
{
    offer("1.8.0", true);
    {
        auto updates = make();
        check(*updates);
        ASSERT_TRUE(updates->showWindow());
        EXPECT_TRUE(updates->mandatory());
    }
    // Next start, within six hours and offline: the window stands at once and
    // a failed silent check leaves it standing.
    ServiceSettings unreachable = settingsFor(server);
    // Only the web base points at a closed port, so the manifest cannot be fetched while the other
    // settings stay those of the fake server.
    unreachable.webBase = test::closedLoopbackUrl();
    test::ScopedServiceSettings offline(unreachable);
    auto next = make();
    next->checkOnLaunch();
    // The window stands right after checkOnLaunch, before the launch delay, built from the
    // mandatory offer saved at the earlier start.
    EXPECT_TRUE(next->showWindow());
    EXPECT_TRUE(next->mandatory());
    ASSERT_TRUE(pastLaunchDelay());
    ASSERT_TRUE(settle(*next));
    EXPECT_TRUE(next->showWindow());

    // Once the manifest offers nothing more, it is forgotten.
    {
        // Back online for this block only, the manifest answers 204 and the check clears the saved
        // mandatory offer.
        test::ScopedServiceSettings online(settingsFor(server));
        server.answer("/api/update", {.status = 204});
        check(*next);
    }
    EXPECT_TRUE(store->getString(UpdateNotifier::kMandatoryKey).isEmpty());
    auto third = make();
    third->checkOnLaunch();
    // A further start finds no saved offer, so it has nothing to show before its own check runs.
    EXPECT_FALSE(third->hasInfo());
}

} // namespace
} // namespace zuvo
