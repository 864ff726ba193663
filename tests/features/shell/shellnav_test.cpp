/*
 * Checks ShellNav's mapping from a location to the sidebar or bottom bar entry shown as selected,
 * whether search is shown, and its route lists. Each case is checked against every route of the
 * bar, so exactly the expected route is selected and all others are not; a null selected means
 * none.
 */
#include "features/shell/shellnav.h"

#include <gtest/gtest.h>

using namespace zuvo;

TEST(ShellNav, SidebarSelectionByLocation)
{
    const QStringList sidebar{"/", "/files", "/convert", "/tools", "/convert-pdf", "/compress", "/protect",
                              "/ocr", "/organize", "/settings"};
    const struct { const char *location; const char *selected; } cases[] = {
        {"/", "/"}, {"/files", "/files"}, {"/merge", "/tools"}, {"/tools", "/tools"},
        {"/compress", "/compress"}, {"/convert-pdf", "/convert-pdf"}, {"/open-editor", "/tools"},
        {"/organize", "/organize"}, {"/settings", "/settings"}, {"/convert", "/convert"},
        {"/favorites", nullptr}, {"/image-crop", nullptr}, {"/photo-editor", nullptr}};
    // Locations missing from the sidebar, such as /merge or /open-editor, select /tools, while
    // /favorites and the image routes select nothing.
    for (const auto &c : cases)
        for (const QString &route : sidebar)
            EXPECT_EQ(ShellNav::sidebarSelected(route, c.location), c.selected && route == c.selected)
                << c.location << " " << route.toStdString();
    // Entries with an action never show as selected.
    for (const char *location : {"/", "/tools", "/merge"})
        EXPECT_FALSE(ShellNav::sidebarSelected("", location));
}

TEST(ShellNav, BottomBarSelectionAndSearchByLocation)
{
    const QStringList bottom{"/", "/files", "/tools", "/convert"};
    const struct { const char *location; const char *selected; bool search; } cases[] = {
        {"/", "/", true}, {"/files", "/files", true}, {"/tools", "/tools", false}, {"/compress", "/tools", true},
        {"/merge", "/tools", false}, {"/convert", "/convert", false}, {"/settings", nullptr, false},
        {"/favorites", nullptr, true}, {"/image-meme", nullptr, true}, {"/unlock", "/tools", false}};
    // The bottom bar has fewer entries, so /compress, selected as itself in the sidebar, selects
    // /tools here.
    for (const auto &c : cases) {
        for (const QString &route : bottom)
            EXPECT_EQ(ShellNav::bottomSelected(route, c.location), c.selected && route == c.selected)
                << c.location << " " << route.toStdString();
        EXPECT_EQ(ShellNav::searchShown(c.location), c.search) << c.location;
    }
    EXPECT_EQ(ShellNav::toolRoutes().size(), 29);
    // /settings counts as a shell location, /viewer does not.
    EXPECT_TRUE(ShellNav::isShellLocation("/settings"));
    EXPECT_FALSE(ShellNav::isShellLocation("/viewer"));
}
