#include "l10n/applocalizations.h"
#include "files/filedialogservice.h"
#include "core/notices.h"
#include "ui/saveddialogcontroller.h"
#include "ui/uimetrics.h"
#include "features/account/accountexception.h"
#include "features/account/accountnotifier.h"
#include "features/account/fakeaccountbackend.h"
#include "features/editor/editorcontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QScopeGuard>
#include <functional>
#include "support/accessibleevents.h"

using namespace zuvo;

// Named: the test files are compiled together in batches.
namespace screenreader {

// The roles a user acts on; each must be named.
bool isInteractive(QAccessible::Role role)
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
    case QAccessible::Dialog: // read when the focus enters it
        return true;
    default:
        return false;
    }
}

QAccessibleInterface *readerOf(QObject *object) { return object ? QAccessible::queryAccessibleInterface(object) : nullptr; }

QString describe(QAccessibleInterface *node)
{
    QObject *object = node->object();
    return QStringLiteral("%1 '%2' role %3 \"%4\"")
        .arg(object ? object->metaObject()->className() : "?", object ? object->objectName() : QString())
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name));
}

// The shown nodes of the tree under `root`, as a screen reader walks it.
QList<QAccessibleInterface *> shownNodes(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> nodes{root};
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        for (int c = 0; c < nodes[i]->childCount(); ++c) {
            QAccessibleInterface *child = nodes[i]->child(c);
            if (child && child->isValid() && !child->state().invisible)
                nodes << child;
        }
    }
    return nodes;
}

// What a reader would get wrong on the shown controls: no name, or an
// enabled state that is not the control's.
QStringList readerFaults(QQuickWindow *window)
{
    QStringList faults;
    for (QAccessibleInterface *node : shownNodes(readerOf(window))) {
        if (!isInteractive(node->role()))
            continue;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            faults << "unnamed: " + describe(node);
        auto *item = qobject_cast<QQuickItem *>(node->object());
        if (item && node->state().disabled == item->isEnabled())
            faults << "enabled state wrong: " + describe(node);
    }
    return faults;
}

bool readsChecked(QQuickItem *item)
{
    QAccessibleInterface *node = readerOf(item);
    return node && node->state().checkable && node->state().checked;
}

void press(QQuickItem *item)
{
    QAccessibleInterface *node = readerOf(item);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->actionInterface(), nullptr);
    ASSERT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The app with Qt's accessibility on from the start, as under a screen
// reader: the controls fill in their roles and states as they are built.
class ScreenReaderTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        zuvo::test::startScreenReader();
        startApp(1280, 820);
        dialogs = installFakeFileDialogs();
    }
    void TearDown() override
    {
        ToolInputNotifier::instance().setSeeds({});
        test::AppWindowTest::TearDown();
        zuvo::test::stopScreenReader();
    }
    void open(const QString &route, const QString &screen) const
    {
        goTo(route);
        ASSERT_TRUE(waitFor([&] { return find(screen) != nullptr; })) << route.toStdString();
    }
    // The editor's controller once its document opened and its landing took
    // the focus, else null.
    QObject *openedEditor() const
    {
        QObject *editor = nullptr;
        const bool landed = waitFor([&] {
            QQuickItem *screen = find("editorScreen");
            editor = screen ? screen->property("controller").value<QObject *>() : nullptr;
            return editor && editor->property("ready").toBool() && window->activeFocusItem()
                   && window->activeFocusItem()->objectName() == "editorTitle";
        });
        return landed ? editor : nullptr;
    }

    // Whether the reader was told that `item` took the focus, and the ring is on it.
    bool focusShown(QQuickItem *item) const
    {
        bool told = false;
        for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents())
            told = told || (event->type() == QAccessible::Focus && event->object() == item);
        QQuickItem *ring = find("focusRing");
        if (!told || !ring || !ring->isVisible())
            return false;
        const QRectF shown = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return (shown.topLeft() - box.topLeft()).manhattanLength() < 2 && std::abs(shown.width() - box.width()) < 2;
    }

    // Runs `act` while another window has the keyboard, then activates the
    // app's window again. As `dialog` it belongs to the app's window, as the
    // file dialogs do, which leaves that window active in Qt's eyes.
    void behindAnotherWindow(const std::function<void()> &act, bool dialog = false) const
    {
        QWindow other;
        if (dialog)
            other.setTransientParent(window);
        other.resize(200, 100);
        other.show();
        other.requestActivate();
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &other; }));
        act();
        other.hide();
        window->requestActivate();
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == window; }));
    }

    FakeFileDialogs *dialogs = nullptr;
};

} // namespace screenreader

using namespace screenreader;

TEST_F(ScreenReaderTest, EveryShownControlOfEachScreenIsNamedAndReadsItsEnabledState)
{
    const struct {
        const char *route;
        const char *screen;
        QList<NamedBytes> inputs;
        const char *ready; // shown once the screen has its files
    } screens[] = {
        {"/", "homeScreen", {}, "homeScreen"},
        {"/tools", "toolsScreen", {}, "toolsScreen"},
        {"/settings", "settingsScreen", {}, "settingsScreen"},
        {"/compress", "compressScreen", {}, "toolActionButton"},
        {"/convert-pdf", "convertPdfScreen", {}, "formatRow_word"}, // its format sheet opens on arrival
        {"/compress", "compressScreen", {{"a.pdf", fixtures::simple(2)}}, "pdfFileCardDetail"},
        {"/protect", "protectScreen", {{"a.pdf", fixtures::simple(1)}}, "pdfFileCardDetail"},
        {"/page-numbers", "pageNumbersScreen", {{"a.pdf", fixtures::simple(2)}}, "labeledSlider"},
        {"/split", "splitScreen", {{"a.pdf", fixtures::simple(3)}}, "pdfFileCardDetail"},
        {"/merge", "mergeScreen", {{"a.pdf", fixtures::simple(1)}, {"b.pdf", fixtures::simple(1)}}, "mergeRow1"},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(QStringLiteral("%1 with %2 files").arg(s.route).arg(s.inputs.size()).toStdString());
        if (!s.inputs.isEmpty()) {
            ToolInputNotifier::instance().set(s.inputs.first());
            ToolInputNotifier::instance().setSeeds(s.inputs.mid(1));
        }
        open(s.route, s.screen);
        ASSERT_TRUE(waitFor([&] { return find(s.ready) != nullptr; })) << s.ready;
        EXPECT_EQ(readerFaults(window), QStringList{});
        ToolInputNotifier::instance().setSeeds({});
    }
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    viewer->setProperty("searchText", "no such words");
    EXPECT_EQ(readerFaults(window), QStringList{}) << "viewer";
}

TEST_F(ScreenReaderTest, ChoicesReadCheckedAndPressChoosesAlsoAfterTheViewRebuilds)
{
    open("/settings", "settingsScreen");
    QQuickItem *dark = findUnder("themeChoice", "segment_2");
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(readerOf(dark)->role(), QAccessible::RadioButton);
    EXPECT_FALSE(readsChecked(dark));
    press(dark);
    EXPECT_TRUE(readsChecked(dark));
    EXPECT_FALSE(readsChecked(findUnder("themeChoice", "segment_0")));

    // Spanish rebuilds every label, so the segments are made anew.
    press(findUnder("languageChoice", "segment_es"));
    ASSERT_TRUE(waitFor([&] { return findUnder("themeChoice", "segment_2") != dark; }));
    EXPECT_TRUE(readsChecked(findUnder("themeChoice", "segment_2")));
    EXPECT_FALSE(readsChecked(findUnder("themeChoice", "segment_0")));
    EXPECT_TRUE(readsChecked(findUnder("languageChoice", "segment_es")));
    EXPECT_FALSE(readsChecked(findUnder("languageChoice", "segment_auto")));
    press(findUnder("languageChoice", "segment_en"));
    EXPECT_TRUE(waitFor([&] { return readsChecked(findUnder("languageChoice", "segment_en")); }));

    // A tool's levels, and the chips of another screen.
    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
    open("/compress", "compressScreen");
    ASSERT_TRUE(waitFor([&] { return find("compressLevel0") != nullptr; }));
    QObject *compress = find("compressScreen")->findChild<QObject *>("toolState");
    const int balanced = compress->property("level").toInt();
    QQuickItem *chosen = find("compressLevel" + QString::number(balanced));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(readsChecked(chosen));
    const int other = balanced == 0 ? 1 : 0;
    press(find("compressLevel" + QString::number(other)));
    EXPECT_EQ(compress->property("level").toInt(), other);
    EXPECT_TRUE(readsChecked(find("compressLevel" + QString::number(other))));
    EXPECT_FALSE(readsChecked(chosen));
}

TEST_F(ScreenReaderTest, PressRunsAnEnabledButtonOnlyAndDisabledReadsDisabled)
{
    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
    open("/protect", "protectScreen");
    ASSERT_TRUE(waitFor([&] { return find("protectPasswordInput") != nullptr; })) << "the file is in";
    QObject *protect = find("protectScreen")->findChild<QObject *>("toolState");
    // Its password fields are named, which Qt alone drops for a password field.
    for (const auto &[field, name] : {std::pair{"protectPasswordInput", "Password"},
                                      std::pair{"protectRepeatInput", "Repeat the password"}}) {
        QAccessibleInterface *node = readerOf(find(field));
        ASSERT_NE(node, nullptr) << field;
        EXPECT_EQ(node->text(QAccessible::Name), name);
    }
    protect->setProperty("password", "secret");
    protect->setProperty("repeatedPassword", "other");
    QQuickItem *action = find("toolActionButton");
    ASSERT_TRUE(waitFor([&] { return !action->isEnabled(); })) << "a mismatch blocks the action";
    EXPECT_TRUE(readerOf(action)->state().disabled);
    press(action);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());

    protect->setProperty("repeatedPassword", "secret");
    ASSERT_TRUE(waitFor([&] { return action->isEnabled(); }));
    EXPECT_FALSE(readerOf(action)->state().disabled);
    press(action);
    EXPECT_TRUE(waitFor([&] { return dialogs->saveRequests.size() == 1; })) << "Press runs the action";
}

TEST_F(ScreenReaderTest, SlidersReadThePrintedNumberAndStepByOne)
{
    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
    open("/page-numbers", "pageNumbersScreen");
    ASSERT_TRUE(waitFor([&] { return find("labeledSlider") != nullptr; }));
    QObject *numbers = find("pageNumbersScreen")->findChild<QObject *>("toolState");
    QAccessibleInterface *size = readerOf(find("labeledSlider"));
    ASSERT_NE(size->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(size->valueInterface()->minimumValue().toDouble(), 12);
    EXPECT_DOUBLE_EQ(size->valueInterface()->maximumValue().toDouble(), 35);
    const double before = size->valueInterface()->currentValue().toDouble();
    EXPECT_NEAR(before, numbers->property("size").toDouble() * 1000, 1e-6);
    size->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(size->valueInterface()->currentValue().toDouble(), before + 1, 1e-6);
    EXPECT_NEAR(numbers->property("size").toDouble(), (before + 1) / 1000, 1e-9) << "the screen hears the step";
    size->valueInterface()->setCurrentValue(99);
    EXPECT_NEAR(numbers->property("size").toDouble(), 0.035, 1e-9) << "held within the range";
}

TEST_F(ScreenReaderTest, ModalLayersHoldTabAndHideThePagesAndEscapeEndsThem)
{
    const struct {
        const char *layer;
        std::function<void()> show;
        const char *focused; // what has the keys once it is up
    } layers[] = {
        {"tourOverlay", [&] { open("/settings", "settingsScreen"); press(find("tourButton")); }, "tourNext"},
        {"onboardingScreen",
         [&] { static_cast<FlagNotifier *>(AppState::instance().onboardingDone())->set(false); },
         "onboardingHeading"},
    };
    const auto reachable = [&] {
        int count = 0;
        for (QAccessibleInterface *node : shownNodes(readerOf(window)))
            count += isInteractive(node->role()) ? 1 : 0;
        return count;
    };
    for (const auto &l : layers) {
        SCOPED_TRACE(l.layer);
        l.show();
        ASSERT_TRUE(waitFor([&] { return find(l.focused) != nullptr && find(l.focused)->hasActiveFocus(); }));
        QQuickItem *layer = find(l.layer);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(window, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            ASSERT_TRUE(layer->isAncestorOf(window->activeFocusItem()))
                << "press " << i << " left the layer for " << window->activeFocusItem()->objectName().toStdString();
        }
        // What a reader can reach is the layer's own controls, nothing of the pages.
        for (QAccessibleInterface *node : shownNodes(readerOf(window))) {
            auto *item = qobject_cast<QQuickItem *>(node->object());
            if (isInteractive(node->role()) && item) {
                EXPECT_TRUE(layer->isAncestorOf(item)) << describe(node).toStdString();
            }
        }
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return find(l.layer) == nullptr; }));
        EXPECT_TRUE(waitFor([&] { return reachable() > 5; })) << "the pages come back for readers";
    }
}

// The done dialog (modeless, dimming the page) and the viewer's File panel
// keep a reader to themselves while open, as a modal layer does.
TEST_F(ScreenReaderTest, WhatTheDoneDialogAndTheFilePanelCoverIsHiddenFromAReader)
{
    ViewerController *viewer = nullptr;
    // The popup's own item, over the window's overlay.
    const auto popupItemOf = [](QQuickItem *item) {
        while (item && !item->inherits("QQuickPopupItem"))
            item = item->parentItem();
        return item;
    };
    const struct {
        const char *layer;
        std::function<QQuickItem *()> show; // gives the layer once up
        std::function<void()> close;
    } layers[] = {
        {"done dialog",
         [&]() -> QQuickItem * {
             open("/compress", "compressScreen");
             SavedDialogController::instance().show(find("compressScreen"), QStringLiteral("Saved"));
             QQuickItem *first = nullptr;
             return waitFor([&] { return (first = find("keepEditingButton")) && first->hasActiveFocus(); })
                        ? popupItemOf(first)
                        : nullptr;
         },
         [&] {
             QTest::keyClick(window, Qt::Key_Escape);
             ASSERT_TRUE(waitFor([&] { return find("startNewOneButton") == nullptr; }));
         }},
        {"File panel",
         [&]() -> QQuickItem * {
             viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
             if (!waitForPages(viewer, 1))
                 return nullptr;
             viewer->setFileMenuOpen(true);
             return waitFor([&] { return find("fileMenuOverlay") != nullptr; }) ? find("fileMenuOverlay") : nullptr;
         },
         [&] { viewer->setFileMenuOpen(false); }},
    };
    // The shown controls outside `layer` (all of them once it is gone).
    const auto outside = [&](const QPointer<QQuickItem> &layer) {
        QStringList found;
        for (QAccessibleInterface *node : shownNodes(readerOf(window))) {
            auto *item = qobject_cast<QQuickItem *>(node->object());
            if (isInteractive(node->role()) && item && (!layer || (item != layer && !layer->isAncestorOf(item))))
                found << describe(node);
        }
        return found;
    };
    for (const auto &l : layers) {
        SCOPED_TRACE(l.layer);
        const QPointer<QQuickItem> layer = l.show();
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(waitFor([&] { return outside(layer).isEmpty(); })) << outside(layer).join('\n').toStdString();
        l.close();
        EXPECT_TRUE(waitFor([&] { return outside(layer).size() > 5; })) << "the page comes back for readers";
    }
}

TEST_F(ScreenReaderTest, NoticesAndResultsAreAnnouncedAndDialogsNamedWithTheirMessage)
{
    // A notice appears as a notification, which Orca speaks when it shows.
    const auto announced = [](const QString &text) {
        for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
            if (event->type() != QAccessible::ObjectShow)
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(event->object());
            if (node && node->role() == QAccessible::Notification && node->text(QAccessible::Name).contains(text))
                return true;
        }
        return false;
    };
    zuvo::test::clearRecordedAccessibleEvents();
    Notices::instance().show(QStringLiteral("Could not read the file"));
    EXPECT_TRUE(waitFor([&] { return announced("Could not read the file"); }));
    zuvo::test::clearRecordedAccessibleEvents();
    Notices::instance().dismiss();
    Notices::instance().show(QStringLiteral("Could not read the file"));
    EXPECT_TRUE(waitFor([&] { return announced("Could not read the file"); })) << "the same notice again";

    // The compress result, once it is there.
    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(2)});
    open("/compress", "compressScreen");
    ASSERT_TRUE(waitFor([&] { return find("toolActionButton") && find("toolActionButton")->isEnabled(); }));
    QObject *compress = find("compressScreen")->findChild<QObject *>("toolState");
    zuvo::test::clearRecordedAccessibleEvents();
    press(find("toolActionButton"));
    ASSERT_TRUE(waitFor([&] { return compress->property("hasResult").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return announced(compress->property("savingText").toString()); }));

    // The done dialog: named with its message, the focus on "Keep editing",
    // never on "Start a new one", which empties the screen.
    SavedDialogController::instance().show(find("compressScreen"), QStringLiteral("Saved as a-compressed.pdf"));
    QQuickItem *first = nullptr;
    ASSERT_TRUE(waitFor([&] { return (first = find("keepEditingButton")) && first->hasActiveFocus(); }));
    QAccessibleInterface *dialog = readerOf(first)->parent();
    while (dialog && dialog->role() != QAccessible::Dialog)
        dialog = dialog->parent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->text(QAccessible::Name).contains("Saved as a-compressed.pdf"))
        << dialog->text(QAccessible::Name).toStdString();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *focus = window->activeFocusItem();
    EXPECT_TRUE(focus == first || focus == find("startNewOneButton")) << "Tab stays in the dialog";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return find("startNewOneButton") == nullptr; }));
}

TEST_F(ScreenReaderTest, EachDialogIsNamedWithItsHeadingAndMessageAndStartsOnItsFieldOrMainButton)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    QObject *dialogs = find("viewerFileDialogs");
    ASSERT_NE(dialogs, nullptr);
    const struct {
        const char *dialog;
        QVariantMap input;
        const char *name; // what a reader hears as the focus enters
        const char *first;
    } cases[] = {
        {"goToPage", {{"text", "1"}, {"hint", "1 – 2"}}, "Go to page. 1 – 2", "goToPageField"},
        {"rename", {{"text", "a"}}, "Rename", "renameField"},
        {"wordCount", {{"text", "12 words"}}, "Word count. 12 words", "wordCountDone"},
        {"bookmarks", {{"entries", QVariantList{}}}, "Bookmarks. This document has no bookmarks.", "bookmarksClose"},
        {"delete", {{"name", "a.pdf"}}, "Delete this file?", "deleteFileCancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        QMetaObject::invokeMethod(dialogs, "openDialog", Q_ARG(QVariant, QString(c.dialog)), Q_ARG(QVariant, c.input));
        QQuickItem *first = nullptr;
        ASSERT_TRUE(waitFor([&] { return (first = find(c.first)) && first->hasActiveFocus(); }))
            << "the focus starts on " << c.first;
        QAccessibleInterface *dialog = readerOf(first)->parent();
        while (dialog && dialog->role() != QAccessible::Dialog)
            dialog = dialog->parent();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->text(QAccessible::Name).startsWith(QString::fromUtf8(c.name)))
            << dialog->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(readerOf(first)->text(QAccessible::Name).isEmpty()) << "the first control is named too";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return find(c.first) == nullptr; }));
    }
}

// What changes as the user types is told once the typing pauses, once, and
// no notification ever reads empty.
TEST_F(ScreenReaderTest, TypingIsToldOnceItPausesAndNeverAsAnEmptyNotification)
{
    // How often `text` appeared as a notification; a notification shown
    // empty, or renamed while shown, is a fault (a reader speaks both).
    const auto notifications = [](const QString &text) {
        int count = 0;
        QHash<QObject *, QString> shown; // by the name each was shown with
        for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(event->object());
            if (!node || node->role() != QAccessible::Notification)
                continue;
            if (event->type() == QAccessible::ObjectShow) {
                const QString name = node->text(QAccessible::Name);
                EXPECT_FALSE(name.isEmpty()) << "an empty notification";
                count += name == text ? 1 : 0;
                shown.insert(event->object(), name);
            } else if (event->type() == QAccessible::ObjectHide) {
                shown.remove(event->object());
            } else if (event->type() == QAccessible::NameChanged) {
                EXPECT_FALSE(shown.contains(event->object()))
                    << "the shown \"" << shown.value(event->object()).toStdString() << "\" was renamed";
            }
        }
        return count;
    };
    const auto type = [&](const char *field, const QString &text) {
        find(field)->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text) {
            QTest::keyClick(window, c.toLatin1());
            QCoreApplication::processEvents(); // the searcher and the bindings run between keys
        }
    };
    const struct {
        const char *why;
        std::function<void()> show;
        std::function<void()> typing;
        const char *told;
    } cases[] = {
        {"the viewer's match count",
         [&] {
             ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
             ASSERT_TRUE(waitForPages(viewer, 2));
         },
         [&] { type("deskSearchField", "words"); }, "No matches"},
        {"protect's repeated password",
         [&] {
             ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
             open("/protect", "protectScreen");
             ASSERT_TRUE(waitFor([&] { return find("protectPasswordInput") != nullptr; }));
         },
         [&] {
             type("protectPasswordInput", "secret");
             type("protectRepeatInput", "secre");
         },
         "The passwords do not match."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        c.show();
        zuvo::test::clearRecordedAccessibleEvents();
        c.typing();
        EXPECT_EQ(notifications(c.told), 0) << "not while typing";
        EXPECT_TRUE(waitFor([&] { return notifications(c.told) > 0; }));
        QCoreApplication::processEvents(); // a second one queued with the first
        EXPECT_EQ(notifications(c.told), 1);
    }
}

// Buttons that repeat on a screen say what they act on, and a choice's
// options say which choice they belong to, as a reader hears each alone.
TEST_F(ScreenReaderTest, RepeatedButtonsAndChoicesCarryWhatTheyBelongTo)
{
    for (int i = 1; i <= 2; ++i)
        dialogs->openAnswer << QUrl::fromLocalFile(tools::writeFile(
            dir, QStringLiteral("photo%1.jpg").arg(i), test::encodedImage(QImage(40, 30, QImage::Format_RGB32), "jpeg")));
    open("/scan", "scanScreen");
    press(find("scanChooseImages"));
    ASSERT_TRUE(waitFor([&] { return find("scanPage1") != nullptr; }));
    for (int i = 0; i < 2; ++i) {
        const QString page = QStringLiteral("Page %1 of 2").arg(i + 1);
        QQuickItem *tile = find(QStringLiteral("scanPage%1").arg(i));
        EXPECT_EQ(readerOf(tile->findChild<QQuickItem *>("scanPageRemove"))->text(QAccessible::Name), "Remove: " + page);
        EXPECT_EQ(readerOf(tile->findChild<QQuickItem *>("scanPageRotate"))->text(QAccessible::Name),
                  "Rotate: " + page);
    }

    ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(1)});
    open("/ocr", "ocrScreen");
    ASSERT_TRUE(waitFor([&] { return findUnder("ocrLanguages", "choiceChip") != nullptr; }));
    QStringList names;
    for (QQuickItem *chip : find("ocrLanguages")->childItems())
        if (chip->objectName() == "choiceChip")
            names << readerOf(chip)->text(QAccessible::Name);
    EXPECT_EQ(names.first(), "Text language: Automatic");
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith("Text language: ")) << name.toStdString();

    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("report.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    const struct {
        const char *item;
        const char *name;
    } viewerNames[] = {
        {"deskTabClose", "Close: report.pdf"},
        {"deskLeftHide", "Hide panel: Pages"},
        {"deskToolsHide", "Hide panel: PDF tools"},
    };
    for (const auto &c : viewerNames) {
        QQuickItem *item = find(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(readerOf(item)->text(QAccessible::Name), c.name);
    }
    // The ribbon's "Comment" opens a row of commands; the tools panel's runs one.
    EXPECT_EQ(readerOf(find("ribbonTab-2"))->role(), QAccessible::PageTab);
}

// A tile or card that opens something reads as a button, whatever control
// draws it; a list item is only a row of a list.
TEST_F(ScreenReaderTest, TilesAndCardsReadAsButtonsAndOnlyAListsRowsAsListItems)
{
    const struct {
        const char *route;
        const char *screen;
        const char *container;
    } tiles[] = {
        {"/", "homeScreen", "quickToolsGrid"},
        {"/tools", "toolsScreen", "toolGrid"},
    };
    for (const auto &c : tiles) {
        open(c.route, c.screen);
        QQuickItem *container = find(c.container);
        ASSERT_NE(container, nullptr) << c.container;
        int buttons = 0;
        for (QQuickItem *tile : container->childItems()) {
            if (!tile->inherits("QQuickItemDelegate"))
                continue;
            EXPECT_EQ(readerOf(tile)->role(), QAccessible::Button) << describe(readerOf(tile)).toStdString();
            ++buttons;
        }
        EXPECT_GT(buttons, 3) << c.container;
    }
    // The sidebar's entry to Home too; its entries keep the role they declare.
    EXPECT_EQ(readerOf(find("sidebarHeader"))->role(), QAccessible::Button);
    EXPECT_EQ(readerOf(find("sidebar_Home"))->role(), QAccessible::RadioButton);

    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "ListView { width: 200; height: 200; model: 2; delegate: ItemDelegate { text: \"Row\" } }",
                      QUrl("qrc:/test/Rows.qml"));
    std::unique_ptr<QObject> list(component.create());
    ASSERT_TRUE(list) << qPrintable(component.errorString());
    auto *view = qobject_cast<QQuickItem *>(list.get());
    view->setParentItem(window->contentItem());
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        return row != nullptr;
    }));
    EXPECT_EQ(readerOf(row)->role(), QAccessible::ListItem);
}

TEST_F(ScreenReaderTest, TabReachesTheViewersThumbnailsTheArrowsWalkThemAndEnterGoesThere)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(6)));
    ASSERT_TRUE(waitForPages(viewer, 6));
    zuvo::test::clearRecordedAccessibleEvents();
    // The column is one stop, on the page shown; the arrows walk on to the fifth.
    QQuickItem *column = find("deskThumbnails");
    for (int i = 0; i < 80 && !(window->activeFocusItem() && column->isAncestorOf(window->activeFocusItem())); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem(), find("deskThumbButton-1"));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window, Qt::Key_Down);
    QQuickItem *fifth = find("deskThumbButton-5");
    ASSERT_TRUE(fifth);
    ASSERT_EQ(window->activeFocusItem(), fifth);
    QAccessibleInterface *node = readerOf(fifth);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), "Page 5");
    EXPECT_TRUE(waitFor([&] { return focusShown(fifth); }));

    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 5; }));
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return viewer->currentPage() == 4; })) << "Space as well";
    // In page order to the last, then out of the column in one press.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(window->activeFocusItem(), find("deskThumbButton-6"));
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_FALSE(column->isAncestorOf(window->activeFocusItem()))
        << window->activeFocusItem()->objectName().toStdString();

    L10n::instance().setLanguage("es");
    EXPECT_EQ(readerOf(find("deskThumbButton-5"))->text(QAccessible::Name), QString::fromUtf8("Página 5"));
    L10n::instance().setLanguage("en");
    EXPECT_EQ(readerFaults(window), QStringList{});
}

TEST_F(ScreenReaderTest, TheEditorsPageTakesTheFocusForAPlacingToolAndSaysWhichPage)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(2)));
    ASSERT_TRUE(waitForPages(viewer, 2));
    zuvo::test::clearRecordedAccessibleEvents();
    QTest::keyClick(window, Qt::Key_Tab); // from here on the keyboard moves the focus
    viewer->openEditor("text");
    QObject *editor = openedEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window->activeFocusItem()->objectName(), "editorTitle") << "opened with Add text, it lands on its heading";
    QMetaObject::invokeMethod(editor, "selectTool", Q_ARG(QString, "text")); // as the tool row does
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = find("editorPage")) && page->hasActiveFocus(); }))
        << "a placing tool chosen gives the page the focus";
    QAccessibleInterface *node = readerOf(page);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Canvas);
    EXPECT_EQ(node->text(QAccessible::Name), "Page 1 of 2");
    EXPECT_TRUE(node->text(QAccessible::Description).contains("Arrow keys")) << "it says what the keys do";
    EXPECT_TRUE(node->state().focused);
    EXPECT_TRUE(waitFor([&] { return focusShown(page); }));
}

namespace screenreader {

// The app's notifications, followed by pointer: an event about one that is
// gone since can still be told apart without touching it.
class NotificationWatch {
public:
    explicit NotificationWatch(QQuickWindow *window) { follow(window->contentItem()); }
    // The names of the notifications shown since the events were cleared,
    // as a reader reads them when it gets round to each show (seconds later
    // when it is busy): the name each has now; a gone one reads "<gone>".
    QStringList told() const
    {
        QStringList told;
        for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
            const auto known = m_items.find(event->object());
            if (event->type() != QAccessible::ObjectShow || known == m_items.end())
                continue;
            told << (known->isNull() ? QStringLiteral("<gone>")
                                     : QAccessible::queryAccessibleInterface(known->data())->text(QAccessible::Name));
        }
        return told;
    }

private:
    void follow(QQuickItem *item)
    {
        if (QString(item->metaObject()->className()).startsWith("Announcement"))
            m_items.insert(item, QPointer<QObject>(item));
        for (QQuickItem *child : item->childItems())
            follow(child);
    }
    QHash<const QObject *, QPointer<QObject>> m_items;
};

// Whether the reader was told that `item` took the focus.
bool focusTold(QQuickItem *item)
{
    for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
        if (event->type() == QAccessible::Focus && event->object() == item)
            return true;
    }
    return false;
}

QString roleAndName(QQuickItem *item)
{
    QAccessibleInterface *node = item ? readerOf(item) : nullptr;
    return node ? QStringLiteral("%1 \"%2\"").arg(int(node->role())).arg(node->text(QAccessible::Name)) : "nothing";
}

} // namespace screenreader

// A notice is told with its words, while its window is active, and keeps
// them: a reader that takes the show late reads them, never an empty name.
TEST_F(ScreenReaderTest, ANoticeIsToldOnceTheWindowIsActiveAndKeepsItsWordsForALateReader)
{
    NotificationWatch watch(window);
    zuvo::test::clearRecordedAccessibleEvents();
    Notices::instance().show(QStringLiteral("Could not read \"a.pdf\""));
    ASSERT_TRUE(waitFor([&] { return !watch.told().isEmpty(); }));
    Notices::instance().dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.told(), QStringList{"Could not read \"a.pdf\""}) << "still its words once it went";
    zuvo::test::clearRecordedAccessibleEvents();
    Notices::instance().show(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.told(), QStringList{}) << "an empty notice is not told";

    // Behind a file dialog nothing is told. Once the app's window has the
    // keyboard again the notice waits for the focus to stay put: Orca drops
    // a show that comes with the burst of the dialog going and the focus
    // coming back. One replaced meanwhile is told in its new form.
    // The moment the window comes back lasts until a timer started then,
    // shorter than the app's wait, fires: timers fire in the order they are
    // due, so on a loaded machine too it fires before the app's wait ends.
    std::optional<QStringList> toldAsItCameBack;
    bool back = false;
    QObject moment;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &moment, [&](QWindow *now) {
        if (now != window || std::exchange(back, true))
            return;
        QTimer::singleShot(500, Qt::PreciseTimer, &moment, [&] { toldAsItCameBack = watch.told(); });
    });
    behindAnotherWindow(
        [&] {
            zuvo::test::clearRecordedAccessibleEvents();
            Notices::instance().show(QStringLiteral("Could not read \"b.pdf\""));
            QCoreApplication::processEvents();
            EXPECT_EQ(watch.told(), QStringList{}) << "not while a file dialog has the keyboard";
        },
        true);
    QTest::keyClick(window, Qt::Key_Tab); // the focus landing back
    Notices::instance().show(QStringLiteral("Could not read \"c.pdf\""));
    ASSERT_TRUE(waitFor([&] { return toldAsItCameBack.has_value(); })) << "the window came back";
    EXPECT_EQ(*toldAsItCameBack, QStringList{})
        << "not in the moment the window comes back: " << toldAsItCameBack->join(" | ").toStdString();
    ASSERT_TRUE(waitFor([&] { return !watch.told().isEmpty(); }));
    waitPastTimer(2500);
    EXPECT_EQ(watch.told(), QStringList{"Could not read \"c.pdf\""}) << watch.told().join(" | ").toStdString();
}

// Leaving a screen, or covering it, drops its notices untold: nothing is
// told on the way out, nor when the screen shows again.
TEST_F(ScreenReaderTest, LeavingAScreenTellsNoneOfItsNotices)
{
    const auto search = [&](ViewerController *viewer) {
        viewer->setProperty("searchText", "no such words");
        ASSERT_TRUE(waitFor([&] { return !viewer->property("searchResult").toString().isEmpty(); }));
    };
    const struct {
        const char *why;
        std::function<void()> show; // the screen, with its notice told
        std::function<void()> leave;
        const char *landed; // shown once the screen is left
    } cases[] = {
        {"the viewer after a search",
         [&] {
             ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(3)));
             ASSERT_TRUE(waitForPages(viewer, 3));
             search(viewer);
         },
         [&] { press(find("deskBack")); }, "homeScreen"},
        {"Compress with its result",
         [&] {
             ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::simple(2)});
             open("/compress", "compressScreen");
             ASSERT_TRUE(waitFor([&] { return find("toolActionButton") && find("toolActionButton")->isEnabled(); }));
             press(find("toolActionButton"));
             QObject *compress = find("compressScreen")->findChild<QObject *>("toolState");
             ASSERT_TRUE(waitFor([&] { return compress->property("hasResult").toBool(); }));
         },
         [&] { press(find("toolHeaderBack")); }, "toolsScreen"},
        {"Remove password after its message",
         [&] {
             ToolInputNotifier::instance().set(NamedBytes{"a.pdf", fixtures::encrypted(fixtures::simple(1), "right", "owner")});
             open("/unlock", "unlockScreen");
             QObject *unlock = nullptr;
             ASSERT_TRUE(waitFor([&] {
                 unlock = find("unlockScreen") ? find("unlockScreen")->findChild<QObject *>("toolState") : nullptr;
                 return unlock && unlock->property("passwordProtected").toBool();
             }));
             unlock->setProperty("password", "wrong");
             QMetaObject::invokeMethod(unlock, "unlock");
             ASSERT_TRUE(waitFor([&] { return unlock->property("wrongPassword").toBool(); }));
         },
         [&] { press(find("toolHeaderBack")); }, "toolsScreen"},
        {"the editor over a viewer that had told its count",
         [&] {
             ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(3)));
             ASSERT_TRUE(waitForPages(viewer, 3));
             search(viewer);
             runQueuedWork();
             viewer->openEditor("select");
             ASSERT_TRUE(waitFor([&] { return find("editorPage") != nullptr; }));
         },
         [&] { press(find("editorBack")); }, "viewerScreen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        c.show();
        if (::testing::Test::HasFatalFailure())
            return;
        NotificationWatch watch(window);
        // Whatever the screen had to tell has been told (past the pause
        // after typing).
        waitPastTimer(800);
        zuvo::test::clearRecordedAccessibleEvents();
        c.leave();
        ASSERT_TRUE(waitFor([&] { return find(c.landed) != nullptr; }));
        waitPastTimer(800); // a notice waiting for the typing to pause
        EXPECT_EQ(watch.told(), QStringList{});
        AppRouter::instance().go("/");
        ToolInputNotifier::instance().setSeeds({});
    }
}

// A screen that opens takes the focus on its heading (or first control),
// which the reader is told, so it says where the user landed.
TEST_F(ScreenReaderTest, TheFocusLandsWhereTheUserArrives)
{
    const auto landedOn = [&](const QString &name) {
        QQuickItem *item = nullptr;
        return waitFor([&] {
            item = window->activeFocusItem();
            return item && item->objectName() == name && focusTold(item);
        });
    };
    const auto landedOnHeading = [&] {
        return waitFor([&] {
            QQuickItem *item = window->activeFocusItem();
            return item && readerOf(item) && readerOf(item)->role() == QAccessible::Heading && focusTold(item);
        });
    };
    // Enter on a tool's tile of the home screen: the tool's title.
    const auto focusedName = [&] {
        QAccessibleInterface *node = window->activeFocusItem() ? readerOf(window->activeFocusItem()) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    // Tab into the tiles, then the arrows along them.
    QQuickItem *tiles = find("quickToolsGrid");
    ASSERT_NE(tiles, nullptr);
    for (int i = 0; i < 80 && !focusedName().startsWith("Compress PDF"); ++i)
        QTest::keyClick(window, tiles->isAncestorOf(window->activeFocusItem()) ? Qt::Key_Right : Qt::Key_Tab);
    ASSERT_TRUE(focusedName().startsWith("Compress PDF"));
    zuvo::test::clearRecordedAccessibleEvents();
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return find("compressScreen") != nullptr; }));
    ASSERT_TRUE(landedOn("toolHeaderTitle")) << roleAndName(window->activeFocusItem()).toStdString();
    EXPECT_EQ(readerOf(window->activeFocusItem())->text(QAccessible::Name), "Compress PDF");
    // Back on the page behind: its heading.
    zuvo::test::clearRecordedAccessibleEvents();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return find("compressScreen") == nullptr; }));
    EXPECT_TRUE(landedOnHeading()) << roleAndName(window->activeFocusItem()).toStdString();

    // The tour closes: the page's heading.
    open("/settings", "settingsScreen");
    press(find("tourButton"));
    ASSERT_TRUE(waitFor([&] { return find("tourNext") && find("tourNext")->hasActiveFocus(); }));
    zuvo::test::clearRecordedAccessibleEvents();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return find("tourOverlay") == nullptr; }));
    EXPECT_TRUE(landedOnHeading()) << roleAndName(window->activeFocusItem()).toStdString();

    // A pick from the prompt, then "Change PDF": the new file each time
    // (the prompt's button is hidden by the very change that lands).
    dialogs->openAnswer = {QUrl::fromLocalFile(tools::writeFile(dir, "a.pdf", fixtures::simple(2)))};
    open("/compress", "compressScreen");
    QQuickItem *prompt = findUnder("pdfFileCardPrompt", "uploadPromptButton");
    ASSERT_NE(prompt, nullptr);
    prompt->forceActiveFocus(Qt::TabFocusReason);
    zuvo::test::clearRecordedAccessibleEvents();
    behindAnotherWindow([&] {
        press(prompt);
        runQueuedWork();
    });
    ASSERT_TRUE(landedOn("pdfFileCardSummary")) << roleAndName(window->activeFocusItem()).toStdString();
    EXPECT_TRUE(readerOf(window->activeFocusItem())->text(QAccessible::Name).startsWith("a.pdf"));

    dialogs->openAnswer = {QUrl::fromLocalFile(tools::writeFile(dir, "b.pdf", fixtures::simple(3)))};
    ASSERT_TRUE(waitFor([&] { return find("pdfFileCardChange") != nullptr; }));
    find("pdfFileCardChange")->forceActiveFocus(Qt::TabFocusReason);
    zuvo::test::clearRecordedAccessibleEvents();
    // As with the desktop's file dialog: the window is not active while
    // the file comes in.
    behindAnotherWindow([&] {
        press(find("pdfFileCardChange"));
        runQueuedWork();
    });
    ASSERT_TRUE(landedOn("pdfFileCardSummary")) << roleAndName(window->activeFocusItem()).toStdString();
    EXPECT_TRUE(readerOf(window->activeFocusItem())->text(QAccessible::Name).startsWith("b.pdf"));

    // Merge: after a pick of two files, the first of them.
    dialogs->openAnswer = {QUrl::fromLocalFile(tools::writeFile(dir, "one.pdf", fixtures::simple(1))),
                           QUrl::fromLocalFile(tools::writeFile(dir, "two.pdf", fixtures::simple(1)))};
    open("/merge", "mergeScreen");
    QQuickItem *choose = findUnder("mergeList", "uploadPromptButton");
    ASSERT_NE(choose, nullptr);
    choose->forceActiveFocus(Qt::TabFocusReason);
    zuvo::test::clearRecordedAccessibleEvents();
    behindAnotherWindow([&] {
        press(choose);
        runQueuedWork();
    });
    ASSERT_TRUE(landedOn("mergeRow0")) << roleAndName(window->activeFocusItem()).toStdString();
    EXPECT_TRUE(readerOf(window->activeFocusItem())->text(QAccessible::Name).contains("one.pdf"));

    // An image tool: the picture's first control, never the hidden prompt.
    dialogs->openAnswer = {QUrl::fromLocalFile(
        tools::writeFile(dir, "p.png", test::encodedImage(QImage(40, 30, QImage::Format_RGB32), "png")))};
    open("/image-resize", "imageToolScreen");
    QQuickItem *picture = findUnder("imageUploadPrompt", "uploadPromptButton");
    ASSERT_NE(picture, nullptr);
    picture->forceActiveFocus(Qt::TabFocusReason);
    zuvo::test::clearRecordedAccessibleEvents();
    behindAnotherWindow([&] {
        press(picture);
        runQueuedWork();
    });
    ASSERT_TRUE(landedOn("imageChange")) << roleAndName(window->activeFocusItem()).toStdString();
}

// The editor tells what each change of the marks did, in the user's language.
TEST_F(ScreenReaderTest, TheEditorSaysWhatHappenedToAMark)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    viewer->openEditor("rect");
    QObject *editor = openedEditor();
    ASSERT_NE(editor, nullptr);
    QMetaObject::invokeMethod(editor, "selectTool", Q_ARG(QString, "rect"));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = find("editorPage")) && page->hasActiveFocus(); }));
    NotificationWatch watch(window);
    const auto says = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &told) {
        zuvo::test::clearRecordedAccessibleEvents();
        QTest::keyClick(window, key, modifiers);
        return waitFor([&] { return watch.told() == QStringList{told}; });
    };
    EXPECT_TRUE(says(Qt::Key_Return, {}, "Rectangle placed")) << watch.told().join(" | ").toStdString();
    // A run of moves is told once, when the keys pause.
    zuvo::test::clearRecordedAccessibleEvents();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return !watch.told().isEmpty(); }));
    runQueuedWork();
    EXPECT_EQ(watch.told(), QStringList{"Rectangle moved"});
    EXPECT_TRUE(says(Qt::Key_Left, Qt::ShiftModifier, "Rectangle moved")) << "the same words again";
    EXPECT_TRUE(says(Qt::Key_Delete, {}, "Mark deleted")) << watch.told().join(" | ").toStdString();

    L10n::instance().setLanguage("es");
    QMetaObject::invokeMethod(editor, "selectTool", Q_ARG(QString, "arrow"));
    page->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(says(Qt::Key_Return, {}, QString::fromUtf8("Se colocó la flecha"))) << watch.told().join(" | ").toStdString();
    L10n::instance().setLanguage("en");
}

// The line thickness is read as a width on the page, in points, in the
// user's language: never as the page fraction the editor keeps.
TEST_F(ScreenReaderTest, TheLineThicknessIsReadAsAWidthInPoints)
{
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    viewer->openEditor("rect");
    QQuickItem *slider = nullptr;
    ASSERT_TRUE(waitFor([&] { return (slider = find("editorThicknessSlider")) != nullptr; }));
    QObject *editor = find("editorScreen")->property("controller").value<QObject *>();
    const double pageWidth = editor->property("pageSizePoints").toSizeF().width();
    ASSERT_GT(pageWidth, 100);
    QAccessibleInterface *node = readerOf(slider);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->valueInterface(), nullptr);
    const double points = node->valueInterface()->currentValue().toDouble();
    EXPECT_NEAR(points, editor->property("stroke").toDouble() * pageWidth, 0.01);
    EXPECT_GT(points, 1) << "a width in points, not a fraction of the page";
    const QString shown = QString::number(points, 'f', 1);
    EXPECT_EQ(node->text(QAccessible::Description), "Lines " + shown + " points wide");

    // Moved to its thickest, the width follows; in Spanish with a decimal comma.
    QMetaObject::invokeMethod(editor, "setStroke", Q_ARG(double, 0.014));
    EXPECT_NEAR(node->valueInterface()->currentValue().toDouble(), 0.014 * pageWidth, 0.01);
    L10n::instance().setLanguage("es");
    EXPECT_EQ(node->text(QAccessible::Description),
              "Líneas de " + QString::number(0.014 * pageWidth, 'f', 1).replace('.', ',') + " puntos de ancho");
    L10n::instance().setLanguage("en");
}

// What explains a screen is read as text: a tool's subtitle and its steps,
// the editor's note on what saving does.
TEST_F(ScreenReaderTest, ExplanatoryTextsAreInTheTreeAsText)
{
    const auto readAsText = [&](const QString &text) {
        for (QAccessibleInterface *node : shownNodes(readerOf(window)))
            if (node->role() == QAccessible::StaticText && node->text(QAccessible::Name).contains(text))
                return true;
        return false;
    };
    open("/compress", "compressScreen");
    const QString subtitle = find("toolHeaderSubtitle")->property("text").toString();
    EXPECT_TRUE(readAsText(subtitle));
    EXPECT_TRUE(readAsText("1. ")) << "the guide's steps";
    // A Tab user lands on the heading and hears them after the title.
    QAccessibleInterface *heading = readerOf(find("toolHeaderTitle"));
    ASSERT_NE(heading, nullptr);
    const QString described = heading->text(QAccessible::Description);
    EXPECT_TRUE(described.startsWith(subtitle + " How it works. 1. ")) << described.toStdString();
    EXPECT_TRUE(described.contains(" 3. ")) << described.toStdString();
    const auto toggleGuide = [&] {
        find("toolGuideHead")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
    };
    toggleGuide(); // closed, the steps are not read
    EXPECT_TRUE(waitFor([&] { return heading->text(QAccessible::Description) == subtitle; }))
        << heading->text(QAccessible::Description).toStdString();
    toggleGuide();
    EXPECT_TRUE(readAsText(L10n::instance().current().homePrivacyText()));

    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    viewer->openEditor("rect");
    ASSERT_TRUE(waitFor([&] { return find("editorFooterNote") != nullptr; }));
    EXPECT_TRUE(readAsText(L10n::instance().current().editorPagesNote()));
}

namespace screenreader {

// Holds every animation of the app where it starts while it lives: the
// notice bar stays at opacity 0 however long the test waits.
class HeldAnimations : public QAnimationDriver {
public:
    HeldAnimations() { install(); }
    ~HeldAnimations() override { uninstall(); }
};

} // namespace screenreader

// A notice is told as soon as the bar shows it, also while the bar is
// still at opacity 0 on its way in; a notice replaced before it was told
// is told in its last words, and nothing is told twice.
TEST_F(ScreenReaderTest, ANoticeIsToldAsTheBarShowsItEvenAtOpacityZeroOnceInItsLastWords)
{
    QQuickItem *bar = nullptr; // also while hidden
    for (QList<QQuickItem *> items{window->contentItem()}; !items.isEmpty() && !bar;) {
        QQuickItem *item = items.takeFirst();
        bar = item->objectName() == "noticeBar" ? item : nullptr;
        items += item->childItems();
    }
    ASSERT_NE(bar, nullptr);
    // The bar fades in, as on a desktop that animates.
    const bool reduced = UiMetrics::instance().reduceMotion();
    UiMetrics::instance().setReduceMotion(false);
    const auto restore = qScopeGuard([&] { UiMetrics::instance().setReduceMotion(reduced); });
    const QString a = QStringLiteral("Could not read \"a.pdf\""), b = QStringLiteral("HEIC is coming soon.");
    const struct {
        const char *why;
        QStringList shown; // in one turn of the event loop
        QStringList told;
    } cases[] = {
        {"one notice", {a}, {a}},
        {"replaced before it was told", {a, b}, {b}},
        {"the same notice given twice", {a, a}, {a}},
    };
    NotificationWatch watch(window);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Notices::instance().dismiss();
        ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); })) << "the last notice faded out";
        zuvo::test::clearRecordedAccessibleEvents();
        {
            HeldAnimations held;
            for (const QString &text : c.shown)
                Notices::instance().show(text);
            EXPECT_TRUE(waitFor([&] { return !watch.told().isEmpty(); }));
            runQueuedWork();
            EXPECT_EQ(bar->opacity(), 0.0) << "still on its way in";
            EXPECT_EQ(watch.told(), c.told);
        }
        // Once in, nothing more is told.
        ASSERT_TRUE(waitFor([&] { return bar->opacity() == 1.0; }));
        runQueuedWork();
        EXPECT_EQ(watch.told(), c.told);
    }
    Notices::instance().dismiss();
}

// Files a pick adds take the focus on the first of them, and each row's
// buttons say which file they act on, in the user's language.
TEST_F(ScreenReaderTest, TheConverterLandsOnTheAddedFilesAndItsRowButtonsNameTheirFile)
{
    const auto picture = [&](const QString &name) {
        return QUrl::fromLocalFile(
            tools::writeFile(dir, name, test::encodedImage(QImage(40, 30, QImage::Format_RGB32), "jpeg")));
    };
    const auto landedOn = [&](const QString &name) {
        return waitFor([&] {
            QQuickItem *item = window->activeFocusItem();
            return item && focusTold(item) && readerOf(item)->text(QAccessible::Name) == name;
        });
    };
    open("/convert", "converterScreen");
    const struct {
        const char *button; // under `under`
        const char *under;
        QStringList files;
        const char *landing; // the first new row, by its name
    } picks[] = {
        {"uploadPromptButton", "converterPrompt", {"photo.jpg", "beach.jpg"}, "photo.jpg"},
        {"converterAddMore", "converterScreen", {"dog.jpg"}, "dog.jpg"},
    };
    for (const auto &p : picks) {
        SCOPED_TRACE(p.button);
        dialogs->openAnswer.clear();
        for (const QString &file : p.files)
            dialogs->openAnswer << picture(file);
        QQuickItem *button = findUnder(p.under, p.button);
        ASSERT_NE(button, nullptr);
        button->forceActiveFocus(Qt::TabFocusReason);
        zuvo::test::clearRecordedAccessibleEvents();
        behindAnotherWindow([&] {
            press(button);
            runQueuedWork();
        });
        EXPECT_TRUE(landedOn(p.landing)) << roleAndName(window->activeFocusItem()).toStdString();
    }

    const auto rowNames = [&](int row) {
        QStringList names;
        for (const char *button : {"converterRow_edit", "converterRow_crop", "converterRow_remove"})
            names << readerOf(findUnder("converterRow_" + QString::number(row), button))->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(rowNames(0), QStringList({"Edit photo.jpg", "Crop photo.jpg", "Remove photo.jpg"}));
    EXPECT_EQ(rowNames(2), QStringList({"Edit dog.jpg", "Crop dog.jpg", "Remove dog.jpg"}));
    L10n::instance().setLanguage("es");
    EXPECT_TRUE(waitFor([&] { return rowNames(1).first() == "Editar beach.jpg"; })) << rowNames(1).join('|').toStdString();
    EXPECT_EQ(rowNames(1), QStringList({"Editar beach.jpg", "Recortar beach.jpg", "Quitar beach.jpg"}));
    L10n::instance().setLanguage("en");

    // A removed row hands the keys to the same button of the row in its
    // place, else of the row before, else to the pick button.
    const struct {
        int row;
        const char *landing;
    } removals[] = {{0, "Remove beach.jpg"}, {1, "Remove beach.jpg"}, {0, "Choose images"}};
    for (const auto &r : removals) {
        SCOPED_TRACE(r.landing);
        QQuickItem *remove = findUnder("converterRow_" + QString::number(r.row), "converterRow_remove");
        ASSERT_NE(remove, nullptr);
        remove->forceActiveFocus(Qt::TabFocusReason);
        zuvo::test::clearRecordedAccessibleEvents();
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(landedOn(r.landing)) << roleAndName(window->activeFocusItem()).toStdString();
    }
}

// A page change of the first-run pages lands on the new page's heading,
// which reads its text after the title; the text is in the tree as text.
TEST_F(ScreenReaderTest, AFirstRunPageChangeLandsOnItsHeadingThatReadsItsText)
{
    static_cast<FlagNotifier *>(AppState::instance().onboardingDone())->set(false);
    ASSERT_TRUE(waitFor([&] { return find("onboardingNext") != nullptr; }));
    QQuickItem *strip = find("onboardingStrip");
    const auto heading = [&] {
        QQuickItem *page = strip->property("currentItem").value<QQuickItem *>();
        return page ? page->findChild<QQuickItem *>("onboardingHeading") : nullptr;
    };
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        find("onboardingNext")->forceActiveFocus(Qt::TabFocusReason);
        zuvo::test::clearRecordedAccessibleEvents();
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return strip->property("currentIndex").toInt() == page; }));
        QQuickItem *title = heading();
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(waitFor([&] { return window->activeFocusItem() == title && focusTold(title); }))
            << roleAndName(window->activeFocusItem()).toStdString();
        QAccessibleInterface *node = readerOf(title);
        EXPECT_EQ(node->role(), QAccessible::Heading);
        EXPECT_EQ(node->text(QAccessible::Name), title->property("text").toString());
        QQuickItem *body = title->parentItem()->findChild<QQuickItem *>("onboardingBody");
        ASSERT_NE(body, nullptr);
        const QString text = body->property("text").toString();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(node->text(QAccessible::Description), text);
        EXPECT_EQ(readerOf(body)->role(), QAccessible::StaticText);
        EXPECT_EQ(readerOf(body)->text(QAccessible::Name), text);
    }
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return find("onboardingScreen") == nullptr; }));
}

// A menu that opens is named for a reader: its title, in the user's language.
TEST_F(ScreenReaderTest, PopupMenusAreNamedAsTheyOpen)
{
    const auto popupOf = [](QObject *menu) -> QQuickItem * {
        for (QQuickItem *item : menu->findChildren<QQuickItem *>(QString(), Qt::FindDirectChildrenOnly))
            if (item->inherits("QQuickPopupItem"))
                return item;
        return nullptr;
    };
    ViewerController *viewer = showViewer(ViewerArgs::fromBytes("a.pdf", fixtures::simple(1)));
    ASSERT_TRUE(waitForPages(viewer, 1));
    // Menus are no items: looked for among the children of every item.
    const auto menusShown = [&] {
        QList<QObject *> menus;
        QList<QQuickItem *> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            for (QObject *child : items[i]->children())
                if (child->inherits("QQuickMenu") && !menus.contains(child))
                    menus << child;
            items += items[i]->childItems();
        }
        return menus;
    };
    QObject *share = nullptr;
    for (QObject *menu : menusShown())
        share = menu->objectName() == "deskShareMenu" ? menu : share;
    ASSERT_NE(share, nullptr);
    QMetaObject::invokeMethod(share, "open");
    QQuickItem *popup = popupOf(share);
    ASSERT_TRUE(popup && waitFor([&] { return popup->isVisible(); }));
    QAccessibleInterface *node = readerOf(popup);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::PopupMenu);
    EXPECT_EQ(node->text(QAccessible::Name), "Share");
    // The keys start on its first item, which a reader says with the menu.
    EXPECT_TRUE(waitFor([&] {
        QQuickItem *item = window->activeFocusItem();
        return item && popup->isAncestorOf(item) && item->objectName() == "deskShare-share" && focusTold(item);
    })) << roleAndName(window->activeFocusItem()).toStdString();
    L10n::instance().setLanguage("es");
    EXPECT_EQ(node->text(QAccessible::Name), "Compartir");
    L10n::instance().setLanguage("en");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !popup->isVisible(); }));

    // Every menu built with the screens has its title: the viewer's, the
    // converter's with a row, the recent files'.
    ToolInputNotifier::instance().setConverterSeeds(
        {NamedBytes{"a.jpg", test::encodedImage(QImage(40, 30, QImage::Format_RGB32), "jpeg")}});
    open("/convert", "converterScreen");
    ASSERT_TRUE(waitFor([&] { return find("converterRow_0") != nullptr; }));
    const QList<QObject *> menus = menusShown();
    for (QObject *menu : menus)
        EXPECT_FALSE(menu->property("title").toString().isEmpty()) << menu->objectName().toStdString();
    EXPECT_GE(menus.size(), 2);
    ToolInputNotifier::instance().setConverterSeeds({});
}

namespace screenreader {

// The dialog as a keyboard and screen-reader user goes through it, Qt's
// accessibility on from the start.
class AccountReaderTest : public test::AppWindowTest {
protected:
    void SetUp() override
    {
        zuvo::test::startScreenReader();
        auto fake = std::make_unique<test::FakeAccountBackend>();
        backend = fake.get();
        installAccountBackend(std::move(fake));
        startApp(1280, 820);
    }
    void TearDown() override
    {
        test::AppWindowTest::TearDown();
        installAccountBackend(nullptr);
        zuvo::test::stopScreenReader();
    }
    bool click(const QString &name) const
    {
        QQuickItem *item = find(name);
        if (!item)
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    test::FakeAccountBackend *backend = nullptr;
    QString focusedName() const
    {
        QQuickItem *item = window->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    // The controls one round of Tab reaches, from the focused one.
    QStringList round() const
    {
        QStringList stops;
        const QString first = focusedName();
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (focusedName() == first)
                break;
            stops << focusedName();
        }
        return stops;
    }
    // Whether the focus is on `name` and a reader was told so.
    bool landedOn(const QString &name) const
    {
        return waitFor([&] {
            QQuickItem *item = window->activeFocusItem();
            return item && item->objectName() == name && focusTold(item);
        });
    }
    // The notifications shown since the events were cleared, by the names they have now.
    static QStringList told()
    {
        QStringList names;
        for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents()) {
            QAccessibleInterface *node = event->type() == QAccessible::ObjectShow ? readerOf(event->object()) : nullptr;
            if (node && node->role() == QAccessible::Notification)
                names << node->text(QAccessible::Name);
        }
        return names;
    }
    // Whether a shown text in the tree reads `text`.
    bool inTree(const QString &text) const
    {
        QList<QAccessibleInterface *> nodes{readerOf(window)};
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->role() == QAccessible::StaticText && nodes[i]->text(QAccessible::Name) == text)
                return true;
            for (int c = 0; c < nodes[i]->childCount(); ++c)
                if (QAccessibleInterface *child = nodes[i]->child(c); child && !child->state().invisible)
                    nodes << child;
        }
        return false;
    }
    void press(Qt::Key key, const QString &on)
    {
        QQuickItem *item = find(on);
        ASSERT_NE(item, nullptr) << on.toStdString();
        item->forceActiveFocus(Qt::TabFocusReason);
        zuvo::test::clearRecordedAccessibleEvents();
        QTest::keyClick(window, key);
    }
};

} // namespace screenreader

TEST_F(AccountReaderTest, EveryLinkStepAndErrorOfTheSignInDialogGoesByKeyboardAndIsRead)
{
    ASSERT_TRUE(click("sidebarProfile"));
    ASSERT_TRUE(waitFor([&] { return focusedName() == "accountContinueEmail"; }))
        << focusedName().toStdString() << (find("accountTitle") ? " with" : " without") << " the dialog";
    const QStringList links{"accountSwitch", "accountTerms", "accountPrivacy"};
    QStringList choice = round();
    for (const QString &link : links) {
        EXPECT_TRUE(choice.contains(link)) << link.toStdString() << " not in " << choice.join(' ').toStdString();
        QAccessibleInterface *node = readerOf(find(link));
        EXPECT_EQ(node->role(), QAccessible::Link) << link.toStdString();
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << link.toStdString();
    }

    // Each step lands on its first field, or on the heading that names it.
    const struct {
        Qt::Key key;
        const char *on;
        const char *landing;
        const char *named;
    } steps[] = {
        {Qt::Key_Return, "accountContinueEmail", "accountNameField", "Name"},
        {Qt::Key_Space, "accountSwitch", "accountEmailField", "Email"}, // "Already have an account? Sign in"
        {Qt::Key_Return, "accountOtherOptions", "accountTitle", "Good to see you again"},
        {Qt::Key_Return, "accountSwitch", "accountTitle", "Sign in to get the most out of it"},
        {Qt::Key_Space, "accountContinueEmail", "accountNameField", "Name"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.on);
        press(s.key, s.on);
        ASSERT_TRUE(landedOn(s.landing)) << "on " << focusedName().toStdString();
        EXPECT_EQ(readerOf(window->activeFocusItem())->text(QAccessible::Name), s.named);
    }
    // The e-mail form's round: the marketing tick is named, the links are stops.
    QStringList form = round();
    for (const QString &stop : QStringList{"accountMarketing", "accountSwitch", "accountTerms", "accountPrivacy"})
        EXPECT_TRUE(form.contains(stop)) << stop.toStdString() << " not in " << form.join(' ').toStdString();
    EXPECT_EQ(readerOf(find("accountMarketing"))->text(QAccessible::Name),
              "I want to receive news and promotions from Zuvo PDF Desk by email. I can unsubscribe anytime.");

    // Signing in: "I forgot my password" runs on Enter, its error is told
    // and in the tree; so is the failed sign-in's.
    press(Qt::Key_Space, "accountSwitch");
    ASSERT_TRUE(landedOn("accountEmailField"));
    press(Qt::Key_Return, "accountForgot");
    EXPECT_TRUE(waitFor([&] { return told() == QStringList{"Enter a valid email."}; })) << told().join('|').toStdString();
    EXPECT_TRUE(inTree("Enter a valid email."));
    EXPECT_TRUE(backend->calls.isEmpty());

    const auto type = [&](const char *field, const QString &text) {
        find(field)->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    };
    type("accountEmailField", "ana@example.com");
    type("accountPasswordField", "secret");
    zuvo::test::clearRecordedAccessibleEvents();
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return backend->signInAnswer.waiting(); }));
    EXPECT_EQ(focusedName(), "accountPasswordField") << "the keys stay while the answer is awaited";
    test::FakeAccountBackend::refuse(backend->signInAnswer, AccountException(QStringLiteral("network")));
    const QString offline = "No connection. Check your internet and try again.";
    EXPECT_TRUE(waitFor([&] { return told().contains(offline); })) << told().join('|').toStdString();
    EXPECT_EQ(told().count(offline), 1);
    EXPECT_TRUE(inTree(offline));
    EXPECT_TRUE(waitFor([&] { return focusedName() == "accountPasswordField"; }))
        << "the keys go on from where they were, not from nowhere: " << focusedName().toStdString();
    // The focus never moved: a reader reads the dialog, and the error in
    // it, no second time beside the notice.
    for (const QAccessibleEvent *event : zuvo::test::recordedAccessibleEvents())
        EXPECT_NE(event->type(), QAccessible::Focus) << roleAndName(qobject_cast<QQuickItem *>(event->object())).toStdString();

    // Terms and Privacy run on Enter and Space too: they open the browser.
    QStringList opened;
    AccountNotifier &account = AccountNotifier::of(AppState::instance());
    account.setUrlOpener([&](const QUrl &address) { opened << address.path(); });
    press(Qt::Key_Return, "accountTerms");
    press(Qt::Key_Space, "accountPrivacy");
    account.setUrlOpener([](const QUrl &address) { QDesktopServices::openUrl(address); });
    EXPECT_EQ(opened, QStringList({"/terms.html", "/privacy.html"}));
    EXPECT_EQ(backend->calls, QStringList({"signIn ana@example.com secret"}));
}
