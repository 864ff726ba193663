/*
 * Checks that the shell's OpenActions, once wired to the installed AppState by connectOpenActions,
 * act on that state. A search query set on the actions lands in the state's query text. A document
 * added to the state appears in the actions' list and leaves it on removal. Clearing recents
 * empties the recent files store and then runs its callback.
 */
#include "core/approuter.h"
#include "core/appstate.h"
#include "core/recentfiles.h"
#include "app/startup.h"
#include "features/shell/openactions.h"
#include "features/viewer/incomingfiles.h"
#include "core/opendocumentsnotifier.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

// The shell's actions reach the real state: search text, open documents and
// clearing the recent files.
TEST(OpenActionsWiring, ShellActionsReachTheAppState)
{
    QTemporaryDir dir;
    AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
    IncomingFiles incoming(AppRouter::instance());
    connectOpenActions(state, incoming);
    OpenActions &actions = OpenActions::instance();

    actions.setSearchQuery("invoice");
    EXPECT_EQ(state.searchQuery()->property("text").toString(), "invoice");

    const ViewerArgs doc = ViewerArgs::fromPath("a.pdf", dir.filePath("a.pdf"));
    state.openDocuments()->add(doc);
    ASSERT_EQ(actions.openDocuments().size(), 1);
    actions.removeDocument(doc);
    EXPECT_TRUE(actions.openDocuments().isEmpty());

    // Waiting for the record to finish makes sure the entry exists before the clear, so a count of
    // zero shows that the clear worked.
    state.recentFiles()->record("a.pdf", dir.filePath("a.pdf"), 10).waitForFinished();
    bool stored = false;
    actions.clearRecents([&] { stored = true; });
    EXPECT_TRUE(waitFor([&] { return stored; }));
    EXPECT_EQ(state.recentFiles()->property("count").toInt(), 0);

    // Resetting the handlers unhooks the OpenActions singleton before the state it was wired to is
    // uninstalled.
    actions.setHandlers({});
    AppState::uninstall();
}
