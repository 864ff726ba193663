/*
 * Tests ToolGuideController and the free lookup functions. They check which routes have a guide
 * key, art and three steps, and that the steps follow the L10n language. They also check that one
 * open or collapsed choice, stored under a single preference key, is shared by every tool. A
 * window fixture runs the whole app at several sizes and checks that each guide step text wraps
 * inside the guide's box, being cut with an ellipsis only on its third line.
 */
#include "features/guide/toolguide.h"

#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "features/tools/toolcatalog.h"
#include "support/appwindowtest.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

TEST(ToolGuide, RoutesWithAndWithoutAGuide)
{
    L10n::instance().setLanguage("en");
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("prefs.json"));
    // An empty key means the route has no guide. Routes are matched exactly, so a query string or
    // different letter case gives none.
    const struct {
        const char *path;
        const char *key;
        const char *art;
    } cases[] = {
        {"/merge", "Merge", nullptr},
        {"/grayscale", "Grayscale", "grayscale"},
        {"/unlock", "Unlock", "unlock"},
        {"/image-meme", "ImageMeme", nullptr},
        {"/header-footer", "", nullptr},
        {"/clean-metadata", "", nullptr},
        {"/find-redact", "", nullptr},
        {"/open-editor?tool=text", "", nullptr},
        {"/", "", nullptr},
        {"/Merge", "", nullptr}, // case counts
    };
    for (const auto &c : cases) {
        ToolGuideController guide(*store, c.path);
        EXPECT_EQ(guideKeyForRoute(guide.path()), c.key) << c.path;
        // `*c.key != 0` tests the first character, so an empty key expects hasGuide() to be false.
        EXPECT_EQ(guide.hasGuide(), *c.key != 0) << c.path;
        EXPECT_EQ(guide.steps().size(), *c.key ? 3 : 0) << c.path;
        // Routes with listed art are checked against it. Other guided routes must agree with
        // artForRoute for the same path.
        if (c.art) {
            EXPECT_EQ(guide.art(), c.art) << c.path;
        } else if (*c.key) {
            EXPECT_EQ(guide.art(), artForRoute(c.path).value_or("?")) << c.path;
        }
    }
    // An unknown key yields an empty step list rather than a default.
    EXPECT_TRUE(guideSteps(L10n::instance().current(), "Nope").isEmpty());
}

TEST(ToolGuide, StepsFollowTheLanguage)
{
    L10n::instance().setLanguage("es");
    EXPECT_EQ(guideSteps(L10n::instance().current(), "Compare"),
              (QStringList{"Abre los dos PDF", "Pulsa Comparar", "Revisa las diferencias"}));
    EXPECT_EQ(L10n::instance().guideTitle(), "Cómo se usa");
    // English is set back so the text checks in later tests read English strings.
    L10n::instance().setLanguage("en");
    EXPECT_EQ(guideSteps(L10n::instance().current(), "Compare"),
              (QStringList{"Open the two PDFs", "Tap Compare", "Review the differences"}));
}

TEST(ToolGuide, OneOpenChoiceForEveryTool)
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("prefs.json"));
    ToolGuideController merge(*store, "/merge");
    // With nothing stored, a guide starts open.
    EXPECT_TRUE(merge.isOpen()) << "open with no stored choice";

    QSignalSpy opened(&merge, &ToolGuideController::openChanged);
    merge.toggle();
    EXPECT_FALSE(merge.isOpen());
    EXPECT_EQ(opened.count(), 1);
    // Collapsing writes true under the shared key, so the choice carries over to other tools.
    EXPECT_TRUE(store->getBool(ToolGuideController::kCollapsedKey));

    ToolGuideController split(*store, "/split");
    // A controller made later reads the stored choice.
    EXPECT_FALSE(split.isOpen()) << "the next tool opens collapsed";
    split.toggle();
    EXPECT_TRUE(split.isOpen());
    EXPECT_FALSE(store->getBool(ToolGuideController::kCollapsedKey));
    // A controller that already exists keeps its own state and does not follow another's toggle.
    EXPECT_FALSE(merge.isOpen()) << "a made guide keeps its own state";
}

namespace {

// The app at one size and language, showing tool pages with a guide.
class ToolGuideWindowTest : public test::AppWindowTest {
protected:
    // Every step text of `route` lies inside the guide's box, in at most
    // three lines; whether any of them had to be cut with an ellipsis.
    bool checkSteps(const QString &route)
    {
        SCOPED_TRACE(route.toStdString());
        // Going home first and then pushing the route makes each call start from the same page.
        AppRouter::instance().go("/");
        AppRouter::instance().push(route);
        QQuickItem *box = nullptr;
        // A body taller than 40 pixels is taken to mean the guide has been laid out with its
        // steps.
        EXPECT_TRUE(waitFor([&] { return (box = find("toolGuideBody")) && box->height() > 40; }));
        // The texts wrap to the width their row gives them when the window
        // next lays out, which it does before it draws.
        EXPECT_TRUE(waitForFrame(window));
        const QList<QQuickItem *> texts = test::findVisibleItems(window, "guideStepText");
        EXPECT_EQ(texts.size(), 3);
        bool elided = false;
        for (QQuickItem *text : texts) {
            SCOPED_TRACE(text->property("text").toString().toStdString());
            const int lines = text->property("lineCount").toInt();
            EXPECT_LE(lines, 3);
            // The bottom of each text, mapped into the box's coordinates, must not pass the box's
            // height.
            EXPECT_LE(text->mapToItem(box, QPointF(0, text->height())).y(), box->height()) << "cut by the box";
            // An ellipsis is only allowed once the text has filled all three lines.
            if (text->property("truncated").toBool()) {
                EXPECT_EQ(lines, 3) << "cut before the third line";
                elided = true;
            }
        }
        return elided;
    }
    // Once, before any page but home: a language change followed by a
    // window resize crashes in a popup's layout (left for its own fix).
    void useSpanish() { AppState::instance().localeOverride()->set(QStringLiteral("es")); }
};

TEST_F(ToolGuideWindowTest, StepTextsWrapInsideTheBoxOnAWideWindow)
{
    startApp(1280, 820);
    // At 1280 wide, every English step fits without being cut.
    EXPECT_FALSE(checkSteps("/image-crop"));
}

TEST_F(ToolGuideWindowTest, StepTextsWrapInsideTheBoxOnANarrowWindow)
{
    startApp(600, 900);
    useSpanish();
    // Both watermark guides must still fit uncut in Spanish at 600 wide.
    EXPECT_FALSE(checkSteps("/image-watermark"));
    EXPECT_FALSE(checkSteps("/watermark"));
}

TEST_F(ToolGuideWindowTest, AStepLongerThanThreeLinesEndsInAnEllipsis)
{
    startApp(330, 900);
    useSpanish();
    // At 330 wide, at least one Spanish step must end in an ellipsis.
    EXPECT_TRUE(checkSteps("/image-watermark"));
}

} // namespace
