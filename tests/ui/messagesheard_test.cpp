#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "core/recentfiles.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "ui/keyboardfocus.h"
#include "ui/workspeech.h"
#include "ui/uimetrics.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QFont>
#include <QTextDocumentFragment>
#include "support/accessibleevents.h"

#include <algorithm>

using namespace zuvo;

// Named: the test files are compiled together in batches.
namespace messagesheard {

// A run of work as a screen feeds it, on a clock the test moves.
struct Step {
    qint64 at; // ms since the start
    enum { busy, idle, progress, stop, wait } what;
    QString words; // progress words
    QString told; // what `told` reads after the step
};

TEST(WorkSpeech, TellsTheStartProgressAtMostEveryIntervalAndAStopInTheScreensWords)
{
    L10n::instance().setLanguage("en");
    const QString start = "Converting...";
    const struct {
        const char *why;
        QList<Step> steps;
    } cases[] = {
        {"the start is told at once, an ended run leaves the telling to the Done dialog",
         {{0, Step::busy, {}, start}, {1000, Step::idle, {}, ""}}},
        {"progress that comes soon after the start waits, and the latest words go out when the interval is up",
         {{0, Step::busy, {}, start},
          {1000, Step::progress, "Converting 1 of 40…", start},
          {3000, Step::progress, "Converting 5 of 40…", start},
          {4999, Step::wait, {}, start},
          {5000, Step::wait, {}, "Converting 5 of 40…"},
          {6000, Step::progress, "Converting 9 of 40…", "Converting 5 of 40…"},
          {11000, Step::progress, "Converting 20 of 40…", "Converting 20 of 40…"}}},
        {"words held when the run ends are dropped",
         {{0, Step::busy, {}, start}, {1000, Step::progress, "Converting 2 of 40…", start},
          {2000, Step::idle, {}, ""}, {9000, Step::wait, {}, ""}}},
        {"a stop names the last words heard and what was kept, whether it comes before or after the end",
         {{0, Step::busy, {}, start}, {1000, Step::progress, "Converting 3 of 40…", start},
          {2000, Step::idle, {}, ""},
          {2000, Step::stop, {}, "Stopped: Converting 3 of 40. Nothing was saved, and your files are as they were."}}},
        {"a stop before any progress names the start",
         {{0, Step::busy, {}, start},
          {100, Step::stop, {}, "Stopped: Converting. Nothing was saved, and your files are as they were."},
          {200, Step::idle, {}, "Stopped: Converting. Nothing was saved, and your files are as they were."},
          {9000, Step::busy, {}, start}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        qint64 now = 0;
        WorkSpeech speech(nullptr, [&] { return now; });
        speech.setStartText(start);
        for (const Step &s : c.steps) {
            now = s.at;
            switch (s.what) {
            case Step::busy:
                speech.setStopped(false);
                speech.setProgressText({});
                speech.setBusy(true);
                QCoreApplication::sendPostedEvents(&speech, QEvent::MetaCall); // the start goes out
                break;
            case Step::idle: speech.setBusy(false); break;
            case Step::progress: speech.setProgressText(s.words); break;
            case Step::stop: speech.setStopped(true); break;
            case Step::wait: speech.poll(); break; // as the timer would
            }
            EXPECT_EQ(speech.told(), s.told) << "at " << s.at;
        }
    }
}

// The held words go out by the speech's own timer, and the stop is told in
// the interface language.
TEST(WorkSpeech, HeldWordsGoOutByItselfAndTheStopIsToldInSpanish)
{
    WorkSpeech speech;
    speech.setIntervalMs(30);
    speech.setStartText("Convirtiendo...");
    speech.setBusy(true);
    EXPECT_TRUE(waitFor([&] { return speech.told() == "Convirtiendo..."; }));
    speech.setProgressText("Convirtiendo 12 de 40…");
    EXPECT_EQ(speech.told(), "Convirtiendo...");
    EXPECT_TRUE(waitFor([&] { return speech.told() == "Convirtiendo 12 de 40…"; }));
    L10n::instance().setLanguage("es");
    speech.setStopped(true);
    EXPECT_EQ(speech.told(), "Detenido: Convirtiendo 12 de 40. No se guardó nada y tus archivos siguen como estaban.");
    L10n::instance().setLanguage("en");
}

QString plain(QQuickItem *text)
{
    QString words = text->property("text").toString();
    if (text->property("textFormat").toInt() != Qt::PlainText && Qt::mightBeRichText(words))
        words = QTextDocumentFragment::fromHtml(words).toPlainText();
    // Arrows drawn beside a word ("See all ›") are signs, not words a
    // control's name must repeat.
    for (QChar sign : {QChar(0x2039), QChar(0x203A), QChar(0x2190), QChar(0x2192)})
        words.remove(sign);
    return words.simplified();
}

// Whether the user sees `item`: shown, not transparent, and at least partly
// inside the window and every clipping parent.
bool seen(QQuickItem *item, QQuickWindow *window)
{
    if (!item->isVisible())
        return false;
    const QRectF box = item->mapRectToScene(
        QRectF(0, 0, std::max(item->width(), item->implicitWidth()), std::max(item->height(), item->implicitHeight())));
    if (!box.intersects(QRectF(0, 0, window->width(), window->height())))
        return false;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0)
            return false;
        if (up != item && up->clip() && !box.intersects(up->mapRectToScene(up->boundingRect())))
            return false;
    }
    return true;
}

bool hiddenFromReader(QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->property("readerHidden").toBool())
            return true;
    return false;
}

// Every text the window shows that no shown node of the reader's tree
// carries in its name, description or value. A notification is told once
// and gone, so it carries nothing: the words must be readable in place.
QStringList unheardTexts(QQuickWindow *window)
{
    QStringList carried;
    QList<QAccessibleInterface *> nodes{QAccessible::queryAccessibleInterface(window)};
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->role() != QAccessible::Notification)
            for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                carried << nodes[i]->text(t).simplified();
        for (int c = 0; c < nodes[i]->childCount(); ++c) {
            QAccessibleInterface *child = nodes[i]->child(c);
            if (child && child->isValid() && !child->state().invisible)
                nodes << child;
        }
    }
    QStringList unheard;
    QList<QQuickItem *> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        items += items[i]->childItems();
        QQuickItem *item = items[i];
        if (!item->inherits("QQuickText") || item->property("font").value<QFont>().family() == "Material Icons")
            continue;
        const QString words = plain(item);
        if (words.isEmpty() || !seen(item, window) || hiddenFromReader(item))
            continue;
        if (std::none_of(carried.begin(), carried.end(), [&](const QString &c) { return c.contains(words); }))
            unheard << QStringLiteral("'%1' (%2 under %3)")
                           .arg(words, item->objectName(),
                                item->parentItem() ? item->parentItem()->metaObject()->className() : "");
    }
    return unheard;
}

// The app with Qt's accessibility on from the start, as under a screen reader.
class MessagesHeardTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        zuvo::test::startScreenReader();
        startApp(1280, 820);
    }
    void TearDown() override
    {
        ToolInputNotifier::instance().setSeeds({});
        AppState::instance().searchQuery()->set("");
        test::AppWindowTest::TearDown();
        zuvo::test::stopScreenReader();
    }
    // Opens a route the way the sidebar does and waits until its page has
    // come in and taken the focus.
    void open(const QString &route) const
    {
        goTo(route);
        ASSERT_TRUE(waitFor([&] {
            QQuickItem *frame = window->activeFocusItem();
            while (frame && !QByteArray(frame->metaObject()->className()).startsWith("PageFrame"))
                frame = frame->parentItem();
            return AppRouter::instance().path() == route && frame
                   && window->activeFocusItem() == KeyboardFocus::landingOf(frame);
        })) << route.toStdString();
    }
    void expectAllHeard(const std::string &where) const
    {
        const QStringList unheard = unheardTexts(window);
        EXPECT_TRUE(unheard.isEmpty()) << where << ":\n" << unheard.join("\n").toStdString();
    }
    void openProtectWithAFile() const
    {
        ToolInputNotifier::instance().set({"a.pdf", fixtures::simple(1)});
        open("/protect");
        ASSERT_TRUE(waitFor([&] { return find("protectImagesNote") != nullptr; }));
    }
};

} // namespace messagesheard

using namespace messagesheard;

// Every screen the router knows, in the states the app reaches with a file,
// an empty search, a document that will not open, and the editor: what is
// shown as text is in the reader's tree.
TEST_F(MessagesHeardTest, EveryShownTextOfEveryScreenIsInTheReadersTree)
{
    zuvo::test::clearRecordedAccessibleEvents();
    for (const QString &route : AppRouter::shellPaths()) {
        open(route);
        settleView();
        expectAllHeard(route.toStdString());
    }

    openProtectWithAFile();
    expectAllHeard("/protect with a file");

    AppState::instance().searchQuery()->set("nothing like it");
    for (const char *route : {"/", "/files"}) {
        open(route);
        settleView();
        expectAllHeard(std::string(route) + " searching");
    }
    AppState::instance().searchQuery()->set("");

    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("bad.pdf", "not a pdf at all"));
    ASSERT_TRUE(waitFor([&] { return find("viewerRetry") != nullptr; }));
    expectAllHeard("/viewer that cannot open");

    viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    settleView();
    expectAllHeard("/viewer");
    viewer->openEditor("select");
    ASSERT_TRUE(waitFor([&] { return find("editorScreen") && find("editorFooterNote"); }));
    settleView();
    expectAllHeard("/edit");

    EXPECT_FALSE(zuvo::test::notificationsTold().contains(QString())) << "a reader was told an empty notification";
}

// The walk catches a warning whose words are drawn but not given to the
// reader, and names it.
TEST_F(MessagesHeardTest, TheWalkCatchesAWarningTheReaderIsNotGiven)
{
    openProtectWithAFile();
    expectAllHeard("/protect with a file");
    QQuickItem *note = find("protectImagesNote");
    QObject *attached = nullptr;
    for (QObject *child : note->children())
        attached = child->inherits("QQuickAccessibleAttached") ? child : attached;
    ASSERT_NE(attached, nullptr);
    attached->setProperty("name", " ");
    const QStringList unheard = unheardTexts(window);
    ASSERT_EQ(unheard.size(), 1) << unheard.join("\n").toStdString();
    EXPECT_TRUE(unheard.first().startsWith("'" + L10n::instance().current().protectImagesNote()))
        << unheard.first().toStdString();
}

// The messages a blind user most needs are told as they appear, not only
// found in place: Protect's warnings, the viewer's error, an empty search.
TEST_F(MessagesHeardTest, WarningsErrorsAndEmptyResultsAreToldAsTheyAppear)
{
    const auto told = [&](const QString &words) {
        return waitFor([&] {
            for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
                QAccessibleInterface *node = event->accessibleInterface();
                if (event->type() == QAccessible::ObjectShow && node && node->role() == QAccessible::Notification
                    && node->text(QAccessible::Name) == words)
                    return true;
            }
            return false;
        });
    };
    const AppLocalizations &t = L10n::instance().current();
    openProtectWithAFile();
    EXPECT_TRUE(told(t.protectImagesNote()));
    EXPECT_TRUE(told(t.protectForgetNote()));

    AppState::instance().searchQuery()->set("nothing like it");
    open("/files");
    EXPECT_TRUE(told(t.noSearchResults()));

    zuvo::test::clearRecordedAccessibleEvents();
    showViewer(ViewerArgs::fromBytes("bad.pdf", "not a pdf at all"));
    EXPECT_TRUE(told(t.viewerOpenFailed()));
}

// A screen's run is told by the frame every tool shares, in the words its
// panel shows, and its end leaves the telling to what follows.
TEST_F(MessagesHeardTest, AToolsRunIsToldInThePanelsWords)
{
    ToolInputNotifier::instance().set({"a.pdf", fixtures::simple(2)});
    open("/compress");
    ASSERT_TRUE(waitFor([&] { return find("pdfFileCardDetail") != nullptr; }));
    QQuickItem *work = find("toolActionPanel")->findChild<QQuickItem *>("workAnnouncement");
    ASSERT_NE(work, nullptr);
    QStringList told;
    QObject::connect(work, &QQuickItem::visibleChanged, work, [&] {
        if (work->isVisible())
            told << QAccessible::queryAccessibleInterface(work)->text(QAccessible::Name);
    });
    QQuickItem *action = find("toolActionButton");
    action->forceActiveFocus(Qt::TabFocusReason);
    waitPastTimer(2500); // the arrival's focus moves have settled: what is new is told at once
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !find("toolActionPanel")->property("busy").toBool(); }));
    settleView();
    EXPECT_EQ(told, QStringList{"Processing 0 of 2\u2026"});
    EXPECT_EQ(work->property("text").toString(), "") << "the end is the result's to tell";
}

// A notification is told once, when it appears: leaving its screen, which
// tears the page down, tells nothing again (a reader would repeat it, or
// say an empty "notification" once it is gone).
TEST_F(MessagesHeardTest, ANotificationIsToldOnceAndNotAgainWhenItsScreenGoes)
{
    const auto restore = qScopeGuard([was = UiMetrics::instance().reduceMotion()] { UiMetrics::instance().setReduceMotion(was); });
    UiMetrics::instance().setReduceMotion(false); // pages slide, as on the desktop
    ToolInputNotifier::instance().set({"a.pdf", fixtures::simple(2)});
    ToolInputNotifier::instance().setSeeds({{"b.pdf", fixtures::simple(1)}});
    open("/");
    AppRouter::instance().push("/merge");
    ASSERT_TRUE(waitFor([&] { return find("mergeRow1") != nullptr; }));
    ToolInputNotifier::instance().setSeeds({});
    waitPastTimer(2500); // the arrival's focus moves have settled: what is new is told at once
    zuvo::test::clearRecordedAccessibleEvents();
    find("mergeRow0")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !zuvo::test::notificationsTold().isEmpty(); }));
    QTest::keyClick(window, Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return zuvo::test::notificationsTold().size() == 2; }));
    open("/protect");
    settleView();
    EXPECT_EQ(zuvo::test::notificationsTold().join(" | ").toStdString(), "a.pdf, 2 of 2 | a.pdf, 1 of 2");
}
