#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "files/filedialogservice.h"
#include "ui/focusgroup.h"
#include "ui/keyboardfocus.h"
#include "ui/leavingrows.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include "support/accessibleevents.h"

using namespace zuvo;

// Named: the test files are compiled together in batches.
namespace listsandnames {

QAccessibleInterface *readerFor(QObject *object) { return object ? QAccessible::queryAccessibleInterface(object) : nullptr; }

QString readName(QQuickItem *item)
{
    QAccessibleInterface *node = readerFor(item);
    return node ? node->text(QAccessible::Name) : QString();
}

QString itemLine(QQuickItem *item)
{
    QAccessibleInterface *node = readerFor(item);
    return item ? QStringLiteral("%1 '%2' role %3 \"%4\"")
                      .arg(item->metaObject()->className(), item->objectName())
                      .arg(node ? int(node->role()) : -1)
                      .arg(readName(item))
                : QStringLiteral("<none>");
}

// The roles a user acts on, which a reader tells apart by their names.
bool actsAsControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// The shown controls of the window that share their name and role with another.
QStringList sharedNames(QQuickWindow *window)
{
    QMultiHash<QString, QString> byName;
    QList<QAccessibleInterface *> nodes{readerFor(window)};
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        for (int c = 0; c < nodes[i]->childCount(); ++c) {
            QAccessibleInterface *child = nodes[i]->child(c);
            if (child && child->isValid() && !child->state().invisible)
                nodes << child;
        }
        // A reader says the role with the name: a tab and a button of one
        // name are told apart.
        if (actsAsControl(nodes[i]->role()) && !nodes[i]->text(QAccessible::Name).trimmed().isEmpty())
            byName.insert(nodes[i]->text(QAccessible::Name).trimmed() + " (role " + QString::number(nodes[i]->role()) + ")",
                          itemLine(qobject_cast<QQuickItem *>(nodes[i]->object())));
    }
    QStringList shared;
    for (const QString &name : byName.uniqueKeys())
        if (byName.count(name) > 1)
            shared << name + ": " + QStringList(byName.values(name)).join(" | ");
    return shared;
}

// The texts Tab stops on: a heading or a plain text is read, not acted on.
QStringList labelStops(QQuickWindow *window)
{
    QStringList stops;
    QList<QQuickItem *> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i];
        if (!item->isVisible())
            continue;
        items += item->childItems();
        if (!item->activeFocusOnTab() || !item->isEnabled())
            continue;
        QAccessibleInterface *node = readerFor(item);
        const QAccessible::Role role = node ? node->role() : QAccessible::NoRole;
        if (item->inherits("QQuickText") || role == QAccessible::StaticText || role == QAccessible::Heading
            || role == QAccessible::Paragraph)
            stops << itemLine(item);
    }
    return stops;
}

QString nameOfTab(QQuickItem *tab) { return readName(tab); }

// Whether the reader was told that `item` took the focus.
bool wasToldFocus(QQuickItem *item)
{
    for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents())
        if (event->type() == QAccessible::Focus && event->object() == item)
            return true;
    return false;
}

// The app with a screen reader listening from the start.
class ListsAndNamesTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        zuvo::test::startScreenReader();
        startApp(1280, 820);
        dialogs = installFakeFileDialogs();
        leaving().setGrace(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        ToolInputNotifier::instance().setSeeds({});
        L10n::instance().setLanguage("en");
        test::AppWindowTest::TearDown();
        zuvo::test::stopScreenReader();
    }
    void open(const QString &route, const QString &screen) const
    {
        goTo(route);
        ASSERT_TRUE(waitFor([&] { return find(screen) != nullptr; })) << route.toStdString();
        settleView();
    }
    QQuickItem *focused() const { return window->activeFocusItem(); }
    LeavingRows &leaving() const { return window->findChild<KeyboardFocus *>()->leavingRows(); }
    QUrl picture(const QString &name) const
    {
        return QUrl::fromLocalFile(
            tools::writeFile(dir, name, test::encodedImage(QImage(40, 30, QImage::Format_RGB32), "jpeg")));
    }

    FakeFileDialogs *dialogs = nullptr;
};

} // namespace listsandnames

using namespace listsandnames;

// A row removed from the keys hands them to the same control of the row now
// in its place, else of the row before, else to the emptied list's pick
// button (or the next control): in every list. A removal of a row the keys
// are not on leaves them where they are.
TEST_F(ListsAndNamesTest, ARemovedRowHandsItsKeysToItsNeighbourInEveryList)
{
    const struct {
        const char *route;
        const char *screen;
        const char *row;          // row i is named row + i
        const char *remove;       // under the row
        const char *emptied;      // where the keys go when no row is left, under `emptiedUnder` ("": a control in view)
        const char *emptiedUnder;
        const char *bystander;    // a control outside the rows
        const char *second;       // how the second row reads
        bool pooled;              // a removed row waits in the view's pool of delegates
    } lists[] = {
        {"/merge", "mergeScreen", "mergeRow", "mergeRowRemove", "uploadPromptButton", "mergeList", "mergeAddPdf", "b.pdf",
         false},
        {"/convert", "converterScreen", "converterRow_", "converterRow_remove", "uploadPromptButton", "converterPrompt",
         "converterAddMore", "b.jpg", false},
        {"/organize", "organizeScreen", "pageTile-", "pageTileDelete", "", "", "organizeRotateAll", "Page 2", true},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.route);
        const QString route = l.route;
        if (route == "/merge") {
            ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
            ToolInputNotifier::instance().setSeeds({NamedBytes{"b.pdf", fixtures::simple(1)},
                                                    NamedBytes{"c.pdf", fixtures::simple(1)},
                                                    NamedBytes{"d.pdf", fixtures::simple(1)}});
        } else if (route == "/organize") {
            ToolInputNotifier::instance().set(NamedBytes{"four.pdf", fixtures::simple(4)});
        }
        open(l.route, l.screen);
        if (route == "/convert") {
            dialogs->openAnswer = {picture("a.jpg"), picture("b.jpg"), picture("c.jpg"), picture("d.jpg")};
            QQuickItem *pick = findUnder("converterPrompt", "uploadPromptButton");
            ASSERT_NE(pick, nullptr);
            pick->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Return);
            runQueuedWork();
        }
        const auto row = [&](int i) { return QString::fromLatin1(l.row) + QString::number(i); };
        ASSERT_TRUE(waitFor([&] { return find(row(3)) != nullptr; }));
        ToolInputNotifier::instance().setSeeds({});
        QObject *controller = find(l.screen)->findChild<QObject *>("toolState");
        if (!controller)
            controller = find(l.screen)->findChild<QObject *>("converterController");
        ASSERT_NE(controller, nullptr);
        const auto rowOf = [&](QQuickItem *item) {
            for (int i = 0; i < 4; ++i)
                if (QQuickItem *r = find(row(i)); r && (r == item || r->isAncestorOf(item)))
                    return i;
            return -1;
        };

        // Not on a row: removing one leaves the keys where they are.
        QQuickItem *bystander = find(l.bystander);
        ASSERT_NE(bystander, nullptr);
        bystander->forceActiveFocus(Qt::TabFocusReason);
        const QVariant entryId = find(row(3))->property("entryId");
        ASSERT_TRUE(entryId.isValid() ? QMetaObject::invokeMethod(controller, "remove", Q_ARG(int, entryId.toInt()))
                                      : QMetaObject::invokeMethod(controller, "remove", Q_ARG(int, 3)));
        ASSERT_TRUE(waitFor([&] { return find(row(3)) == nullptr; }));
        settleView();
        EXPECT_EQ(focused(), bystander) << itemLine(focused()).toStdString();
        EXPECT_EQ(leaving().waiting(), 0) << "a row the keys were not on is not kept";

        const struct {
            int removed; // the row whose remove control takes Return
            int landing; // the row whose same control the keys land on, -1 the emptied list's landing
        } steps[] = {{0, 0}, {1, 0}, {0, -1}};
        int step = 0;
        for (const auto &s : steps) {
            SCOPED_TRACE(step++);
            QPointer<QQuickItem> remove = findUnder(row(s.removed), l.remove);
            ASSERT_NE(remove, nullptr);
            // The keys come to the remove control from its own row, as Tab brings them.
            if (QQuickItem *own = find(row(s.removed)); own->activeFocusOnTab())
                own->forceActiveFocus(Qt::TabFocusReason);
            remove->forceActiveFocus(Qt::TabFocusReason);
            zuvo::test::clearRecordedAccessibleEvents();
            QTest::keyClick(window, Qt::Key_Return);
            // The control the keys left outlives its row a moment, hidden,
            // still in its place for a reader asking about it; then it goes.
            if (!l.pooled) {
                EXPECT_TRUE(waitFor([&] { return leaving().waiting() == 1; }));
                ASSERT_FALSE(remove.isNull());
                EXPECT_FALSE(KeyboardFocus::isShown(remove));
                QAccessibleInterface *left = readerFor(remove);
                EXPECT_TRUE(left && left->isValid() && left->parent()) << "the reader's last focus is gone";
                EXPECT_TRUE(waitFor([&] { return remove.isNull(); })) << "kept past its grace";
            }
            if (s.landing >= 0) {
                EXPECT_TRUE(waitFor([&] {
                    return focused() && focused()->objectName() == l.remove && rowOf(focused()) == s.landing
                           && wasToldFocus(focused());
                })) << itemLine(focused()).toStdString();
            } else if (*l.emptied) {
                EXPECT_TRUE(waitFor([&] {
                    return focused() && focused() == findUnder(l.emptiedUnder, l.emptied) && wasToldFocus(focused());
                })) << itemLine(focused()).toStdString();
            } else {
                EXPECT_TRUE(waitFor([&] {
                    return focused() && focused()->activeFocusOnTab() && focused()->isEnabled()
                           && KeyboardFocus::isShown(focused()) && KeyboardFocus::isInView(focused())
                           && wasToldFocus(focused());
                })) << itemLine(focused()).toStdString();
            }
            // The row now in the removed one's place is the next one.
            if (step == 1) {
                EXPECT_TRUE(readName(focused()).contains(l.second) || readName(find(row(0))).contains(l.second))
                    << readName(focused()).toStdString();
            }
        }
    }
}

// A row moved from the keys says where it is now, with its name; a move
// past the end moves nothing and says nothing. The help names the keys.
TEST_F(ListsAndNamesTest, ARowMovedByTheKeysSaysWhereItIsNow)
{
    const struct {
        const char *route;
        const char *screen;
        const char *first;   // the first row
        Qt::Key forward;      // with Ctrl: one place on
        Qt::Key back;
        const char *told;     // after one move on
        const char *announcement;
        const char *help;     // in the header's subtitle, English and Spanish
        const char *ayuda;
    } lists[] = {
        {"/merge", "mergeScreen", "mergeRow0", Qt::Key_Down, Qt::Key_Up, "a.pdf, 2 of 3", "mergeMoveAnnouncement",
         "Ctrl+Up and Ctrl+Down", "Ctrl+Arriba y Ctrl+Abajo"},
        {"/organize", "organizeScreen", "pageTile-0", Qt::Key_Right, Qt::Key_Left, "Page 1, 2 of 3",
         "organizeMoveAnnouncement", "Ctrl and the arrow keys", "Ctrl y las flechas"},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.route);
        if (QString(l.route) == "/merge") {
            ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
            ToolInputNotifier::instance().setSeeds(
                {NamedBytes{"b.pdf", fixtures::simple(1)}, NamedBytes{"c.pdf", fixtures::simple(1)}});
        } else {
            ToolInputNotifier::instance().set(NamedBytes{"three.pdf", fixtures::simple(3)});
        }
        open(l.route, l.screen);
        ASSERT_TRUE(waitFor([&] { return find(QString(l.first).chopped(1) + "2") != nullptr; }));
        ToolInputNotifier::instance().setSeeds({});
        QQuickItem *announcement = find(l.screen)->findChild<QQuickItem *>(l.announcement);
        ASSERT_NE(announcement, nullptr);
        const auto spoken = [&] { return announcement->property("spoken").toString(); };
        const auto told = [&] { return zuvo::test::notificationsTold().contains(spoken()); };

        find(l.first)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, l.back, Qt::ControlModifier); // already first
        settleView();
        EXPECT_EQ(spoken(), "") << "nothing moved, nothing said";
        QTest::keyClick(window, l.forward, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return told() && spoken() == l.told; })) << spoken().toStdString();

        QQuickItem *subtitle = findUnder(l.screen, "toolHeaderSubtitle");
        ASSERT_NE(subtitle, nullptr);
        EXPECT_TRUE(subtitle->property("text").toString().contains(l.help)) << subtitle->property("text").toString().toStdString();
        L10n::instance().setLanguage("es");
        EXPECT_TRUE(waitFor([&] { return subtitle->property("text").toString().contains(l.ayuda); }))
            << subtitle->property("text").toString().toStdString();
        L10n::instance().setLanguage("en");
    }
}

// Two shown controls of one screen never share a name: a reader could not
// tell which is which. Every routed screen, empty and with a file, the
// picture tools with a picture, the converter with pictures, and the viewer.
TEST_F(ListsAndNamesTest, NoTwoShownControlsOfAScreenShareANameAndNoTextIsATabStop)
{
    // Every route empty, with a PDF, and the picture tools with a picture.
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    const struct {
        const char *with;
        QList<NamedBytes> handed; // the document, then the seeds
        bool picturesOnly;
    } handOffs[] = {
        {"", {}, false},
        {" with a file", {{"a.pdf", fixtures::simple(2)}, {"b.pdf", fixtures::simple(1)}}, false},
        {" with a picture", {{"a.png", test::encodedImage(white, "PNG")}}, true},
    };
    for (const auto &h : handOffs) {
        for (const QString &route : AppRouter::shellPaths()) {
            if (h.picturesOnly && !route.startsWith("/image-") && route != "/photo-editor")
                continue;
            SCOPED_TRACE((route + h.with).toStdString());
            if (!h.handed.isEmpty()) {
                ToolInputNotifier::instance().set(h.handed.first());
                ToolInputNotifier::instance().setSeeds(h.handed.mid(1));
            }
            goTo(route);
            ASSERT_TRUE(waitFor([&] { return AppRouter::instance().path() == route; }));
            settleView();
            runQueuedWork();
            settleView();
            EXPECT_EQ(sharedNames(window).join("\n").toStdString(), "");
            EXPECT_EQ(labelStops(window).join("\n").toStdString(), "");
            ToolInputNotifier::instance().take();
            ToolInputNotifier::instance().setSeeds({});
        }
    }
    // The converter with three pictures.
    open("/convert", "converterScreen");
    dialogs->openAnswer = {picture("a.jpg"), picture("b.jpg"), picture("c.jpg")};
    QQuickItem *pick = findUnder("converterPrompt", "uploadPromptButton");
    ASSERT_NE(pick, nullptr);
    click(pick);
    runQueuedWork();
    ASSERT_TRUE(waitFor([&] { return find("converterRow_2") != nullptr; }));
    settleView();
    EXPECT_EQ(sharedNames(window).join("\n").toStdString(), "") << "the converter with pictures";
    EXPECT_EQ(labelStops(window).join("\n").toStdString(), "") << "the converter with pictures";
    // The viewer with each tab of its ribbon open: the ribbon's commands
    // beside the bottom bar's and the panels'.
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    settleView();
    EXPECT_EQ(labelStops(window).join("\n").toStdString(), "") << "viewer";
    int tabs = 0;
    for (; find(QStringLiteral("ribbonTab-%1").arg(tabs)); ++tabs) {
        SCOPED_TRACE(nameOfTab(find(QStringLiteral("ribbonTab-%1").arg(tabs))).toStdString());
        click(find(QStringLiteral("ribbonTab-%1").arg(tabs)));
        settleView();
        EXPECT_EQ(sharedNames(window).join("\n").toStdString(), "");
    }
    EXPECT_GT(tabs, 3);
}

// When the tour ends the keys land on something in the window, though the
// page's first heading was scrolled away; with nothing scrolled, on that
// heading as before.
TEST_F(ListsAndNamesTest, TheToursEndLandsInsideTheWindow)
{
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "at the top");
        open("/", "homeScreen");
        QQuickItem *home = find("homeScreen");
        QQuickItem *scroller = nullptr;
        for (QQuickItem *child : home->childItems())
            if (child->inherits("QQuickFlickable"))
                scroller = child;
        ASSERT_NE(scroller, nullptr);
        QQuickItem *heading = KeyboardFocus::landingOf(home);
        ASSERT_NE(heading, nullptr);
        ASSERT_EQ(readerFor(heading)->role(), QAccessible::Heading);
        if (scrolled) {
            const qreal most = scroller->property("contentHeight").toReal() - scroller->height();
            ASSERT_GT(most, heading->height()) << "the page scrolls";
            scroller->setProperty("contentY", most);
            settleView();
            ASSERT_FALSE(KeyboardFocus::isInView(heading));
            // The rule every landing goes by: the first heading in view.
            QQuickItem *landing = KeyboardFocus::landingOf(home);
            ASSERT_NE(landing, nullptr);
            EXPECT_TRUE(KeyboardFocus::isInView(landing)) << itemLine(landing).toStdString();
        }
        const qreal at = scroller->property("contentY").toReal();
        AppState::instance().tourDone()->set(false);
        AppState::instance().tourRequest()->request();
        ASSERT_TRUE(waitFor([&] { return find("tourNext") && find("tourNext")->hasActiveFocus(); }));
        scroller->setProperty("contentY", at); // the tour scrolls to its targets
        settleView();
        zuvo::test::clearRecordedAccessibleEvents();
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return find("tourOverlay") == nullptr; }));
        EXPECT_TRUE(waitFor([&] { return focused() && wasToldFocus(focused()); })) << itemLine(focused()).toStdString();
        EXPECT_TRUE(KeyboardFocus::isInView(focused())) << itemLine(focused()).toStdString();
        if (!scrolled) {
            EXPECT_EQ(focused(), heading) << itemLine(focused()).toStdString();
        }
    }
}

// The converter's mode row reads which mode is on; it is one Tab stop, and
// the arrows move along it without opening another tool.
TEST_F(ListsAndNamesTest, TheConvertersModeSwitchReadsTheModeInUse)
{
    open("/convert", "converterScreen");
    QQuickItem *convert = nullptr;
    QQuickItem *resize = nullptr;
    FocusGroup *group = nullptr;
    // Once the modes stand in their group (their row may still be laid out anew).
    ASSERT_TRUE(waitFor([&] {
        convert = find("converterMode_0");
        resize = find("converterMode_1");
        return convert && resize && (group = FocusGroup::of(resize)) != nullptr;
    }));
    for (const auto &[item, on] : {std::pair{convert, true}, std::pair{resize, false}}) {
        QAccessibleInterface *node = readerFor(item);
        EXPECT_EQ(node->role(), QAccessible::RadioButton) << itemLine(item).toStdString();
        EXPECT_TRUE(node->state().checkable);
        EXPECT_EQ(node->state().checked, on) << itemLine(item).toStdString();
    }
    EXPECT_EQ(group->stop(), convert) << "Tab comes in on the mode in use";
    convert->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(focused(), resize);
    settleView();
    EXPECT_EQ(AppRouter::instance().path(), "/convert") << "moving is not choosing";
}

// A language chosen in Settings is said, in that language; opening the
// screen says nothing.
TEST_F(ListsAndNamesTest, ALanguageChangeIsSaidInTheNewLanguage)
{
    open("/settings", "settingsScreen");
    QQuickItem *announcement = find("settingsScreen")->findChild<QQuickItem *>("languageAnnouncement");
    ASSERT_NE(announcement, nullptr);
    settleView();
    EXPECT_EQ(announcement->property("spoken").toString(), "");
    const struct {
        const char *segment;
        const char *said;
    } choices[] = {{"segment_es", "Idioma cambiado: Español"}, {"segment_en", "Language changed: English"}};
    for (const auto &c : choices) {
        QQuickItem *segment = findUnder("languageChoice", c.segment);
        ASSERT_NE(segment, nullptr);
        segment->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        EXPECT_TRUE(waitFor([&] {
            return zuvo::test::notificationsTold().contains(c.said) && announcement->property("spoken").toString() == c.said;
        })) << announcement->property("spoken").toString().toStdString();
    }
}
