/*
 * Checks the tool catalog built from a localization, the art lookup by route, how opening an entry
 * routes, and ToolsController's filtering and grid layout. Each entry has a category, an icon, and
 * either a route or an editor tool; filterTools groups matching entries into sections by category.
 * English and Spanish catalogs are compared entry by entry, since only their texts may differ.
 * OpenActions and AppRouter are process-wide, so the opening test installs its own handler and
 * clears it afterwards.
 */
#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "ui/uikit.h"
#include "features/shell/openactions.h"
#include "features/tools/toolcatalog.h"
#include "features/tools/toolscontroller.h"

#include <gtest/gtest.h>

using namespace zuvo;

namespace {
const AppLocalizationsEn en;
const AppLocalizationsEs es;

// Flattens sections into their titles in order, for comparing filter results.
QStringList titles(const QList<ToolSection> &sections)
{
    QStringList out;
    for (const ToolSection &s : sections)
        for (const ToolEntry &e : s.tools)
            out << e.title;
    return out;
}
} // namespace

TEST(ToolCatalog, FortyEntriesInTheirSectionsWithRoutesPicturesAndNewMarks)
{
    const QList<ToolEntry> english = buildToolCatalog(en), spanish = buildToolCatalog(es);
    ASSERT_EQ(english.size(), 40);
    ASSERT_EQ(spanish.size(), 40);
    int perSection[4] = {};
    QStringList newOnes;
    for (int i = 0; i < 40; ++i) {
        const ToolEntry &e = english[i];
        // Entries line up by index across the two languages, so icon and route must match
        // pairwise.
        EXPECT_EQ(e.icon, spanish[i].icon); // only the texts change
        EXPECT_EQ(e.route, spanish[i].route);
        // The category is used as an index, so the counts are kept by category number 0 to 3.
        ++perSection[int(e.category)];
        if (e.isNew)
            newOnes << e.title;
        // Every route is one of the route table's; editor entries have a tool.
        if (e.route.isEmpty()) {
            EXPECT_FALSE(e.editorTool.isEmpty()) << e.title.toStdString();
        } else {
            EXPECT_TRUE(AppRouter::shellPaths().contains(e.route)) << e.route.toStdString();
        }
        // Route entries carry artForRoute; every entry shows a picture.
        if (!e.route.isEmpty()) {
            EXPECT_EQ(e.art, artForRoute(e.route)) << e.route.toStdString();
        }
        // Either the entry's own art or the art known for its icon must exist.
        EXPECT_TRUE(e.art || UiKit::toolArtForIcon(e.icon)) << e.title.toStdString();
    }
    EXPECT_EQ((std::vector<int>{perSection, perSection + 4}), (std::vector<int>{10, 10, 15, 5}));
    EXPECT_EQ(newOnes, (QStringList{"Flatten PDF", "Blank pages", "Extract text"}));
    EXPECT_EQ(english[1].title + ". " + english[1].subtitle, "Merge PDF. Combine several files");
    EXPECT_EQ(english[9].title, "Cover");
    // Entry 9 has no art of its own, yet its icon still maps to redact art.
    EXPECT_EQ(english[9].art, std::nullopt);
    EXPECT_EQ(UiKit::toolArtForIcon(english[9].icon), "redact");
    EXPECT_EQ((QStringList{english[7].editorTool, english[8].editorTool, english[9].editorTool}),
              (QStringList{"editText", "signature", "redact"}));
    // The same text in both languages where the table says so.
    for (int row : {5, 20})
        EXPECT_EQ(english[row].subtitle, spanish[row].subtitle) << row;
    EXPECT_EQ(english[31].title, spanish[31].title);
}

TEST(ToolCatalog, ArtForRoute)
{
    // Routes without art, and a route missing its leading slash, answer nullopt.
    const struct { const char *route; std::optional<QString> art; } cases[] = {
        {"/image-crop", "img-crop"}, {"/photo-editor", "photo-editor"}, {"/merge", "merge"},
        {"/convert", "convert"}, {"/unlock", std::nullopt}, {"/protect", std::nullopt},
        {"/tools", std::nullopt}, {"merge", std::nullopt}, {"/find-redact", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(artForRoute(c.route), c.art) << c.route;
}

TEST(ToolCatalog, RouteEntriesPushAndEditorEntriesAskForAPdf)
{
    QStringList editorCalls;
    OpenActions::instance().setHandlers({.pickAndOpenEditor = [&](QQuickItem *, const QString &tool) { editorCalls << tool; }});
    AppRouter &router = AppRouter::instance();
    router.go("/tools");
    const QList<ToolEntry> entries = buildToolCatalog(en);
    // A route entry pushes its route, so popping returns to /tools.
    ToolCatalog::instance().open(entries[1], nullptr);
    EXPECT_EQ(router.path(), "/merge");
    router.pop();
    EXPECT_EQ(router.path(), "/tools"); // pushed: back returns
    // An editor entry asks the handler to pick a PDF for its tool and leaves the route as it was.
    ToolCatalog::instance().open(entries[8], nullptr);
    EXPECT_EQ(editorCalls, QStringList{"signature"});
    EXPECT_EQ(router.path(), "/tools");
    OpenActions::instance().setHandlers({});
}

TEST(ToolsScreen, FiltersByItsOwnQueryInTheActiveLanguage)
{
    const auto counts = [](const QList<ToolSection> &sections) {
        std::vector<std::pair<int, int>> out; // (category, tools)
        for (const ToolSection &s : sections)
            out.emplace_back(int(s.category), int(s.tools.size()));
        return out;
    };
    using Counts = std::vector<std::pair<int, int>>;
    // An empty or blank query returns all 40 entries in all four sections, in category order.
    EXPECT_EQ(counts(ToolsController::filterTools(en, "")), (Counts{{0, 10}, {1, 10}, {2, 15}, {3, 5}}));
    EXPECT_EQ(counts(ToolsController::filterTools(es, "   ")), (Counts{{0, 10}, {1, 10}, {2, 15}, {3, 5}}));

    // The query is trimmed and compared without case, against the active language's texts only, so
    // MERGE finds nothing in Spanish.
    EXPECT_EQ(titles(ToolsController::filterTools(en, "  MERGE ")), QStringList{"Merge PDF"});
    EXPECT_TRUE(ToolsController::filterTools(es, "  MERGE ").isEmpty());
    EXPECT_EQ(titles(ToolsController::filterTools(es, "UNIR")), QStringList{"Unir PDF"});

    for (const auto *texts : {static_cast<const AppLocalizations *>(&en), static_cast<const AppLocalizations *>(&es)}) {
        int expected = 0;
        for (const ToolEntry &e : buildToolCatalog(*texts))
            expected += (e.title + "\n" + e.subtitle).toLower().contains("pdf");
        EXPECT_EQ(titles(ToolsController::filterTools(*texts, "pDf")).size(), expected);
    }

    const QList<ToolSection> image = ToolsController::filterTools(en, "image");
    // image matches entries in three sections, the first of them convert.
    EXPECT_EQ(counts(image).size(), 3u);
    EXPECT_EQ(image[0].category, ToolCategory::convert);
    const QList<ToolSection> pixelate = ToolsController::filterTools(en, "pixelate");
    ASSERT_EQ(pixelate.size(), 1);
    EXPECT_EQ(pixelate[0].category, ToolCategory::protect);
    EXPECT_EQ(ToolsController::sectionDelay(pixelate[0].position), 210);
    // Accents are compared as written.
    EXPECT_TRUE(ToolsController::filterTools(es, "paginas").isEmpty());
    EXPECT_FALSE(ToolsController::filterTools(es, "páginas").isEmpty());
}

TEST(ToolsScreen, ColumnsFollowTheWidthInsideASectionCard)
{
    const struct { qreal width; int columns; qreal cell; } cases[] = {
        {700, 2, 345}, {760, 3, 246.6667}, {519, 1, 519}, {520, 2, 255}, {1072, 3, 350.6667}};
    for (const auto &c : cases) {
        EXPECT_EQ(ToolsController::columnsFor(c.width), c.columns) << c.width;
        EXPECT_NEAR(ToolsController::cellWidth(c.width, c.columns), c.cell, 1e-3) << c.width;
    }
}
