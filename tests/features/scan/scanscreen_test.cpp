/*
 * Starts the whole app window and walks the scan screen as a user would: the empty screen, three
 * photos from fake open dialogs, a page turned and one removed, the black-and-white filter, then
 * Create, with the saved file opened in the viewer. The helpers find items by objectName:
 * pageButtons collects a named button from each tile scanPage0, scanPage1 and on until a tile is
 * missing, chipLabelled matches a visible choice chip by its content text, and text reads an
 * item's label property, empty when the item is absent.
 */
#include "files/filedialogservice.h"
#include "features/scan/scancontroller.h"
#include "support/appwindowtest.h"
#include "support/fakefiledialogs.h"
#include "support/imagefixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QTest>

using namespace zuvo;

namespace {

class ScanScreenTest : public test::AppWindowTest {
protected:
    void SetUp() override { startApp(1280, 820); }
    QList<QQuickItem *> pageButtons(const QString &name) const
    {
        QList<QQuickItem *> buttons;
        for (int i = 0; QQuickItem *tile = find(QStringLiteral("scanPage%1").arg(i)); ++i)
            buttons << tile->findChild<QQuickItem *>(name);
        return buttons;
    }
    QQuickItem *chipLabelled(const QString &label) const
    {
        for (QQuickItem *chip : test::findVisibleItems(window, "choiceChip"))
            if (chip->property("contentItem").value<QQuickItem *>()->property("text").toString() == label)
                return chip;
        return nullptr;
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("label").toString() : QString();
    }
};

} // namespace

TEST_F(ScanScreenTest, ThreePhotosFromTheCatalogBecomeAPdfTheViewerOpens)
{
    // The fake dialogs are installed before the screen opens, so the choose and save buttons
    // answer with these three photos and scanned.pdf.
    auto dialogs = std::make_unique<FakeFileDialogs>();
    for (int i = 1; i <= 3; ++i)
        dialogs->openAnswer << QUrl::fromLocalFile(tools::writeFile(
            dir, QStringLiteral("photo%1.jpg").arg(i),
            test::encodedImage(test::halvesImage({400 + i, 300}, Qt::darkGreen, Qt::white), "jpeg")));
    dialogs->saveAnswer = QUrl::fromLocalFile(dir.filePath("scanned.pdf"));
    FileDialogService::install(std::move(dialogs));

    // Going to /tools and then pushing /scan puts the scan screen on top of the tools screen.
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/scan");
    ASSERT_TRUE(waitFor([&] { return find("scanEmpty") != nullptr; }));
    EXPECT_EQ(text("scanCreate"), "Create PDF");
    EXPECT_FALSE(find("scanCreate")->isEnabled());
    // With no pages there is no filter card.
    EXPECT_EQ(find("scanFilterCard"), nullptr);

    click(find("scanChooseImages"));
    ASSERT_TRUE(waitFor([&] { return find("scanPage2") != nullptr; }));
    EXPECT_EQ(find("scanEmpty"), nullptr);
    EXPECT_EQ(text("scanCreate"), "Create 3-page PDF");
    // The screen's controller is reached as a child named toolState, so the model behind the tiles
    // can be checked.
    auto *scan = find("scanScreen")->findChild<ScanController *>("toolState");
    ASSERT_NE(scan, nullptr);

    click(pageButtons("scanPageRotate").at(0));
    EXPECT_EQ(scan->pages()->pages().at(0).quarterTurns, 1);
    click(pageButtons("scanPageRemove").at(1));
    ASSERT_TRUE(waitFor([&] { return find("scanPage2") == nullptr; }));
    // After the removal the last tile is scanPage1 and shows number 2.
    EXPECT_EQ(find("scanPage1")->findChild<QQuickItem *>("scanPageNumber")->property("text").toString(), "2");
    EXPECT_EQ(text("scanCreate"), "Create 2-page PDF");
    click(chipLabelled("Black and white"));
    EXPECT_EQ(scan->filter(), int(ScanFilter::blackWhite));

    click(find("scanCreate"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("scanned.pdf")); }));
    // The viewer must read two pages from the saved file.
    ViewerController *viewer = showViewer(ViewerArgs::fromPath("scanned.pdf", dir.filePath("scanned.pdf")));
    ASSERT_TRUE(waitForPages(viewer, 2));
}
