#include "core/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

unsigned modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Only the folders named for the maker and the product, and those it makes,
// are closed; a folder above them that others share (the temporary folder,
// sticky and open to all) or any other it did not make keeps its mode.
TEST(DataFolder, ClosesOnlyTheFoldersNamedForTheAppOrMadeByIt)
{
    const struct {
        const char *what;
        const char *organisation; // the folder above the data folder
        unsigned organisationMode; // 0: missing
        const char *data;
        unsigned dataMode; // 0: missing
        bool made;
        unsigned organisationAfter, dataAfter;
    } cases[] = {
        {"both named for the app, left open by an old run", "Brontell Labs", 0777, "Zuvo PDF Desk", 0777, true, 0700, 0700},
        {"both missing", "Brontell Labs", 0, "Zuvo PDF Desk", 0, true, 0700, 0700},
        {"a support folder straight in a shared sticky folder", "tmp", 01777, "support", 0700, true, 01777, 0700},
        {"a missing one in a shared sticky folder", "tmp", 01777, "support", 0, true, 01777, 0700},
        {"folders of other names", "home", 0755, "support", 0755, true, 0755, 0755},
        {"a sticky folder named for the maker", "Brontell Labs", 01777, "Zuvo PDF Desk", 0, false, 01777, 0},
        {"a sticky data folder", "Brontell Labs", 0700, "Zuvo PDF Desk", 01777, false, 0700, 01777},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString organisation = root.filePath(c.organisation), data = organisation + "/" + c.data;
        for (const auto &[path, mode] : {std::pair{organisation, c.organisationMode}, std::pair{data, c.dataMode}}) {
            if (mode) {
                ASSERT_TRUE(QDir().mkpath(path));
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            }
        }
        QString refused;
        EXPECT_EQ(makeDataFolder(data, &refused), c.made) << refused.toStdString();
        EXPECT_EQ(modeOf(organisation), c.organisationAfter);
        EXPECT_EQ(modeOf(data), c.dataAfter);
    }
}
