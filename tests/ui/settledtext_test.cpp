#include "ui/settledtext.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using zuvo::SettledText;

// Texts set one after another with no pause between them: with a delay only
// the last one is taken, once it has stood; an empty text is taken at once.
TEST(SettledText, TakesTheLastTextOnceItStandsAndAnEmptyOneAtOnce)
{
    const struct {
        const char *why;
        int delayMs;
        QStringList typed;
        QString atOnce; // before the event loop runs
        QStringList heard; // every settled value, in order
    } cases[] = {
        {"no delay follows each text", 0, {"a", "ab"}, "ab", {"a", "ab"}},
        {"typing is told once it pauses", 50, {"a", "ab", "abc"}, "", {"abc"}},
        {"an emptied text goes at once and drops the pending one", 50, {"a", ""}, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        SettledText text;
        text.setDelayMs(c.delayMs);
        QStringList heard;
        QObject::connect(&text, &SettledText::settledChanged, [&] { heard << text.settled(); });
        for (const QString &t : c.typed)
            text.setText(t);
        EXPECT_EQ(text.settled(), c.atOnce);
        if (!c.typed.last().isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return text.settled() == c.typed.last(); }));
        }
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(SettledText, AMessageShownBeforeIsToldAgainAfterItWentAway)
{
    SettledText text;
    text.setDelayMs(50);
    QSignalSpy spy(&text, &SettledText::settledChanged);
    text.setText("Passwords do not match.");
    ASSERT_TRUE(waitFor([&] { return text.settled() == "Passwords do not match."; }));
    text.setText("");
    EXPECT_EQ(text.settled(), "");
    text.setText("Passwords do not match.");
    EXPECT_EQ(text.settled(), "") << "not before it stands";
    ASSERT_TRUE(waitFor([&] { return text.settled() == "Passwords do not match."; }));
    EXPECT_EQ(spy.count(), 3);
}
