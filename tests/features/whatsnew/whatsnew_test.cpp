/*
 * Tests WhatsNewNotifier against a fresh PreferenceStore in a temporary folder for each case. The
 * static build reads the stored seen version and the onboarding flag, decides whether the card
 * shows, and may write the seen key itself. A card instance shows without storing anything;
 * dismiss stores the version, and each of the two steps emits changed. The item rows are read in
 * whichever language L10n has active.
 */
#include "features/whatsnew/whatsnewnotifier.h"

#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// Polls until the write finishes and only then reads its result, so false means either it never
// finished or the store reported a failed write.
bool written(WorkerFuture<bool> future)
{
    return waitFor([&] { return future.isFinished(); }) && future.result();
}

} // namespace

TEST(WhatsNew, BuildDependsOnTheVersionSeenAndTheFirstRun)
{
    // A null storedAfter is checked as an empty string. For example, the second row stores
    // nothing, finishes onboarding, shows the card and leaves the key empty, while the first row
    // shows nothing but still stores the current version.
    const struct {
        const char *seen; // nullptr: nothing stored
        bool onboardingDone;
        bool shown;
        const char *storedAfter;
        const char *why;
    } cases[] = {
        {nullptr, false, false, "1.7.0", "a new user never sees it by itself"},
        {nullptr, true, true, nullptr, "an update from before the card existed"},
        {"1.6.2", true, true, "1.6.2", "an update from an earlier version"},
        {"1.6.2", false, false, "1.7.0", "an earlier card, first run never finished"},
        {"1.7.0", true, false, "1.7.0", "already seen"},
    };
    for (const auto &c : cases) {
        // A new folder for each case, so no case sees what another one stored.
        QTemporaryDir dir;
        auto store = PreferenceStore::open(dir.filePath("prefs.json"));
        if (c.seen) {
            ASSERT_TRUE(written(store->setString(WhatsNewNotifier::kSeenKey, c.seen)));
        }
        ASSERT_TRUE(written(store->setBool("onboarding_done_v1", c.onboardingDone)));
        EXPECT_EQ(WhatsNewNotifier::build(*store), c.shown) << c.why;
        EXPECT_EQ(store->getString(WhatsNewNotifier::kSeenKey), QString(c.storedAfter ? c.storedAfter : ""))
            << c.why;
    }
}

TEST(WhatsNew, ShowAndDismiss)
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("prefs.json"));
    ASSERT_TRUE(written(store->setString(WhatsNewNotifier::kSeenKey, "1.7.0")));
    WhatsNewNotifier card(*store);
    QSignalSpy changed(&card, &WhatsNewNotifier::changed);
    EXPECT_FALSE(card.value());

    card.show();
    EXPECT_TRUE(card.value());
    EXPECT_EQ(store->getString(WhatsNewNotifier::kSeenKey), "1.7.0") << "showing stores nothing";

    // Storing another value first shows that dismiss writes the version, not that the key was left
    // as it was.
    ASSERT_TRUE(written(store->setString(WhatsNewNotifier::kSeenKey, "old")));
    EXPECT_TRUE(written(card.dismiss()));
    EXPECT_FALSE(card.value());
    // One signal for show and one for dismiss.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store->getString(WhatsNewNotifier::kSeenKey), "1.7.0");
    EXPECT_FALSE(WhatsNewNotifier::build(*store)) << "it does not come back";
}

TEST(WhatsNew, RowsInTheActiveLanguage)
{
    // L10n is shared by later tests, which is why the language is set back to English at the end.
    L10n::instance().setLanguage("es");
    ASSERT_EQ(whatsNewItems().size(), 4);
    EXPECT_EQ(whatsNewItems()[0].title(L10n::instance().current()), "8 herramientas de imagen nuevas");
    const QString blog = whatsNewItems()[3].body(L10n::instance().current());
    EXPECT_TRUE(blog.startsWith("Guías paso a paso en ")) << blog.toStdString();
    EXPECT_TRUE(blog.endsWith("/blog.")) << blog.toStdString();
    // The blog address is checked to carry no scheme.
    EXPECT_FALSE(blog.contains("://"));
    L10n::instance().setLanguage("en");
}
