// One table over every accepted format at its worst (a forged header, an
// honest picture of one colour at 14142 x 14142 and at 5000 x 5000, a legal
// large picture) and formats the app does not read under a picture's name.
// Each opens in a process of its own under a picture budget of 128 MB: the
// header's size, the converter row's preview, then the full picture. Each is
// decoded or refused with a reason, and the process never holds more than
// the budget above what it held before.
#include "support/hostilepictures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBudgetMb = 128;

using Fields = QHash<QByteArray, std::string>;

// zuvo_picture_open's fields for `file` under the budget; empty when it did
// not finish or print them.
Fields openUnderBudget(const QString &file)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUVO_IMAGE_MEMORY_LIMIT_MB"), QString::number(kBudgetMb));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZUVO_PICTURE_OPEN), {QStringLiteral("budget"), file});
    if (!process.waitForFinished(childHangGuardMs())) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Fields fields;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fields;
    for (const QByteArray &field : process.readAllStandardOutput().trimmed().split('\t')) {
        const qsizetype equals = field.indexOf('=');
        if (equals > 0)
            fields.insert(field.left(equals), field.mid(equals + 1).toStdString());
    }
    return fields;
}

} // namespace

TEST(PictureBudget, EveryFormatAtItsWorstIsDecodedWithinTheBudgetOrRefusedWithItsReason)
{
    using fixtures::PictureKind;
    QTemporaryDir dir;
    for (const fixtures::PictureCase &picture : fixtures::pictureCases()) {
        if (picture.slowToMake)
            continue;
        SCOPED_TRACE(std::string(picture.format) + " " + picture.name + ": " + picture.why);
        const Fields got = openUnderBudget(tools::writeFile(dir, picture.fileName(), picture.make()));
        ASSERT_TRUE(got.contains("peak")) << "the opening process failed or hung";
        const double overBaseline = std::stod(got["peak"]) - std::stod(got["baseline"]);
        const std::string &size = got["size"];
        const std::string &preview = got["preview"];
        const std::string &result = got["result"];
        const std::string &why = got["why"];
        const std::string &refusal = got["refusal"];
        std::printf("  %-30s %-5s %6.0f MB over its baseline  size %-11s preview %-9s full %-11s %s %s\n",
                    picture.name, picture.format, overBaseline, size.c_str(), preview.c_str(),
                    result.c_str(), refusal.c_str(), why.c_str());
        EXPECT_LE(overBaseline, kBudgetMb);
        if (picture.kind == PictureKind::foreign) {
            // Refused by its content, whatever its name says.
            EXPECT_EQ(size, "refused");
            EXPECT_EQ(preview, "refused");
            EXPECT_EQ(result, "refused");
            EXPECT_EQ(refusal, "notAPicture") << why;
            continue;
        }
        // Decoded at the size its header gave, or refused with a reason (a
        // forged header may be refused from the header alone).
        if (size == "refused") {
            EXPECT_EQ(result, "refused");
        }
        if (result == "refused") {
            EXPECT_TRUE(refusal == "damaged" || refusal == "tooLarge") << refusal << ": " << why;
            EXPECT_FALSE(why.empty());
        } else {
            EXPECT_EQ(result, size);
        }
        // A legal picture always gets its preview, however large.
        if (picture.kind == PictureKind::legal) {
            EXPECT_NE(size, "refused") << why;
            EXPECT_EQ(preview.substr(0, 4), "220x") << why;
        }
    }
}

// The child's hang guard grows with the machine's load a processor, from
// one guard on an idle machine to eight on one eight times over its
// processors, and never shrinks below one guard.
TEST(PictureBudget, TheChildsHangGuardGrowsWithTheLoadUpToEightTimes)
{
    const std::function<double()> machine = hangGuardLoadShare;
    const struct {
        double share;
        int guards;
    } cases[] = {{0.0, 1}, {0.5, 1}, {1.0, 1}, {3.0, 3}, {8.0, 8}, {40.0, 8}};
    for (const auto &c : cases) {
        hangGuardLoadShare = [&c] { return c.share; };
        EXPECT_EQ(childHangGuardMs(), kHangGuardMs * c.guards) << "at " << c.share << " of the load a processor";
    }
    hangGuardLoadShare = machine;
}
