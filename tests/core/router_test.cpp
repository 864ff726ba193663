#include "core/approuter.h"
#include "concurrency/freememory.h"
#include "core/editorargs.h"
#include "core/viewerargs.h"

#include "support/qtprinters.h"
#include "support/testing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

using namespace zuvo;

namespace {

const ViewerArgs kDoc = ViewerArgs::fromPath("a.pdf", "/tmp/a.pdf");

QString screenOf(const QString &location, const QVariant &arg = {})
{
    return AppRouter::match(location, arg).screen;
}

} // namespace

TEST(RouteTable, EveryShellPathReachesItsScreenInsideTheShell)
{
    const QStringList paths = AppRouter::shellPaths();
    ASSERT_EQ(paths.size(), 43);
    AppRouter router(nullptr);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const RoutePage page = AppRouter::match(path);
        EXPECT_TRUE(page.shell);
        EXPECT_NE(page.screen, "ErrorPage");
        router.go(path);
        EXPECT_EQ(router.path(), path);
        EXPECT_EQ(router.rootStack()->count(), 1);
    }
    EXPECT_EQ(screenOf("/favorites"), "FilesScreen");
    EXPECT_EQ(AppRouter::match("/favorites").screenArgs.value("favoritesOnly"), true);
    EXPECT_EQ(AppRouter::match("/photo-editor").screenArgs.value("mode"), "edit");
    EXPECT_EQ(screenOf("/nowhere"), "ErrorPage");
    EXPECT_EQ(AppRouter::match("/convert?to=png").query.value("to"), "png");
}

TEST(RouteTable, FullWindowRoutesNeedTheirTypedArgument)
{
    const QVariant viewer = QVariant::fromValue(kDoc);
    const QVariant editor = QVariant::fromValue(EditorArgs(kDoc, EditorTool::ink));
    struct {
        const char *location;
        QVariant argument;
        const char *screen;
    } cases[] = {
        {"/viewer", {}, "HomeScreen"},
        {"/viewer", editor, "HomeScreen"},
        {"/viewer", QString("a.pdf"), "HomeScreen"},
        {"/viewer", viewer, "ViewerScreen"},
        {"/edit", viewer, "HomeScreen"},
        {"/edit", editor, "EditorScreen"},
    };
    for (const auto &c : cases) {
        const RoutePage page = AppRouter::match(c.location, c.argument);
        EXPECT_EQ(page.screen, c.screen) << c.location << " " << c.argument.typeName();
        EXPECT_EQ(page.shell, page.screen == "HomeScreen");
    }
    EXPECT_EQ(AppRouter::match("/viewer").path, "/");
}

TEST(RouteTable, OpenEditorToolComesFromTheQueryExactly)
{
    struct {
        const char *location;
        const char *tool;
    } cases[] = {
        {"/open-editor", "text"},
        {"/open-editor?tool=signature", "signature"},
        {"/open-editor?tool=Signature", "text"},
        {"/open-editor?tool=editText", "editText"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppRouter::match(c.location).screenArgs.value("tool"), c.tool) << c.location;
}

TEST(Router, GoPushReplaceAndPop)
{
    AppRouter router(nullptr);
    PageStackModel *shell = router.rootStack()->shellPages(0);
    const int homeKey = shell->top().key;
    EXPECT_FALSE(router.canPop());

    router.push("/merge");
    EXPECT_EQ(router.location(), "/merge");
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(router.location(), "/");
    EXPECT_EQ(shell->top().key, homeKey); // the page below kept its state

    // Replace swaps the top and keeps the stack below.
    router.push("/tools");
    router.replace("/compress");
    EXPECT_EQ(shell->count(), 2);
    EXPECT_EQ(router.location(), "/compress");
    router.pop();
    EXPECT_EQ(shell->top().key, homeKey);

    // Full-window pages stand over the shell; back returns to it.
    router.push("/viewer", QVariant::fromValue(kDoc));
    EXPECT_EQ(router.rootStack()->count(), 2);
    EXPECT_EQ(router.location(), "/viewer");
    EXPECT_EQ(router.argument().value<ViewerArgs>().key(), "/tmp/a.pdf");
    router.pop();
    EXPECT_EQ(router.location(), "/");
    EXPECT_EQ(shell->top().key, homeKey);

    // A document opened from the viewer takes its place: one back returns to
    // the screen before the viewer, never to another viewer.
    router.push("/viewer", QVariant::fromValue(kDoc));
    router.push("/viewer", QVariant::fromValue(ViewerArgs::fromPath("b.pdf", "/tmp/b.pdf")));
    EXPECT_EQ(router.rootStack()->count(), 2);
    EXPECT_EQ(router.argument().value<ViewerArgs>().key(), "/tmp/b.pdf");
    router.pop();
    EXPECT_EQ(router.location(), "/");

    // A covered full-window page can be dropped; the top and shell frames stay.
    router.push("/viewer", QVariant::fromValue(kDoc));
    const int viewerKey = router.rootStack()->top().key;
    router.push("/merge");
    router.dropCovered(router.rootStack()->at(0).key); // a shell frame: kept
    router.dropCovered(router.rootStack()->top().key); // the top: kept
    EXPECT_EQ(router.rootStack()->count(), 3);
    router.dropCovered(viewerKey);
    EXPECT_EQ(router.rootStack()->count(), 2);
    EXPECT_EQ(router.location(), "/merge");
    router.pop();
    EXPECT_EQ(router.location(), "/");

    // Going to the same location keeps the page; another location gets a new one.
    router.push("/merge");
    router.go("/");
    EXPECT_EQ(shell->count(), 1);
    EXPECT_EQ(shell->top().key, homeKey);
    router.go("/files");
    const int filesKey = shell->top().key;
    router.go("/favorites");
    EXPECT_NE(shell->top().key, filesKey);
    EXPECT_FALSE(router.canPop());

    // Going to a full-window page leaves only it; going home brings a new shell.
    router.go("/viewer", QVariant::fromValue(kDoc));
    EXPECT_EQ(router.rootStack()->count(), 1);
    EXPECT_FALSE(router.canPop());
    router.go("/settings");
    EXPECT_EQ(router.location(), "/settings");
    ASSERT_NE(router.rootStack()->shellPages(0), nullptr);

    // Popping the last page does nothing.
    router.pop();
    EXPECT_EQ(router.location(), "/settings");
}

// A move lets the screen that went free what it held: a while later the
// router says it settled (the window lets that screen's caches go) and the
// allocator gives it back, once for a burst of moves.
TEST(RouterMemory, GivesFreeMemoryBackOnceAfterMoves)
{
    std::atomic<int> trims = 0;
    auto before = setFreeMemoryReleaser([&trims] { ++trims; });
    {
        AppRouter router(nullptr);
        QSignalSpy settled(&router, &AppRouter::settled);
        router.go("/convert");
        router.go("/");
        router.push("/merge");
        waitForFreeMemoryReleased();
        EXPECT_EQ(trims, 0) << "not while the screen may still be going";
        EXPECT_EQ(settled.count(), 0);
        waitPastTimer(int(AppRouter::kReleaseMemoryDelay.count()) + 200);
        waitForFreeMemoryReleased();
        EXPECT_EQ(trims, 1);
        EXPECT_EQ(settled.count(), 1);
    }
    setFreeMemoryReleaser(std::move(before));
}
