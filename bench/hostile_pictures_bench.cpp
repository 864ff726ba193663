// Every class of picture that once cost a decoder far more memory than its
// file, each accepted format at its best density at 14142 x 14142, legal
// large pictures (photos to 100 MP, 600-dpi scans, real animations) and
// formats the app does not read named as pictures (tests/support/
// hostilepictures.h). Each is opened on the converter's add path, the image
// tools' open path, images to PDF and the conversion to PNG, each open in a
// process of its own (zuvo_picture_open), at the default picture budget and at
// ZUVO_IMAGE_MEMORY_LIMIT_MB=256; files the account's fetch lets through
// (2 MB) also as the avatar, the scans also through OCR, the 64 MP PNG photo
// also converted to WebP and GIF (refused within 5 s when it cannot fit, with
// what it needs); ImageMagick (`convert <file>[0] -thumbnail
// 220x220 null:`, its peak from /usr/bin/time) opens the same file in the
// same run. Goals: the converter's add path at most 150 MB above its baseline and 1 s a file;
// the other paths at 256 MB within 256 MB above their baseline; a refusal
// says why; a real picture is never refused. `--only <name>,<name>...` opens
// only those; `--write <dir>` only writes the files; `--before
// <zuvo_picture_open>` also measures another build's driver. A row whose
// decoder reads every scan of the progressive JPEGs of 500 refinement scans
// takes minutes (measured on a busy machine: 4-5 s an open at 2048^2, 153 s
// at 8000^2, so about half an hour for that row), as do the 100 and 250 MB
// PNG chunks.

#include "benchutil.h"

#include "concurrency/freememory.h"
#include "support/hostilepictures.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kLoweredBudgetMb = 256;
constexpr double kConverterPeakMb = 150;
constexpr double kConverterMs = 1000;
constexpr qsizetype kAvatarBodyBytes = 2 * 1024 * 1024;

// A conversion to WebP or GIF that cannot fit is told so before its work.
constexpr double kWeighedRefusalMs = 5000;

// The paths a picture is opened on beyond the four every picture takes:
// OCR reads scans (a page a few seconds), the avatar what its fetch lets in,
// the large photo is converted also by the encoders that hold more than rows.
QList<const char *> morePaths(const fixtures::PictureCase &picture, qsizetype bytes)
{
    QList<const char *> paths;
    if (QByteArray(picture.name).contains("600dpi"))
        paths.append("ocr");
    if (QByteArray(picture.name).startsWith("png-photo"))
        paths << "webp" << "gif";
    if (bytes <= kAvatarBodyBytes)
        paths.append("avatar");
    return paths;
}

struct Cost {
    double ms = 0;
    double peakMb = 0;
    double baselineMb = 0;
    QByteArray result;
    QByteArray refusal; // the decoder's typed kind
    QByteArray why;
};

// One open by a driver at a budget (0: the default): its wall time from the
// outside, its own peak and baseline.
Cost openWith(const QString &driver, const char *path, const QString &file, int budgetMb)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZUVO_IMAGE_MEMORY_LIMIT_MB"));
    if (budgetMb > 0)
        environment.insert(QStringLiteral("ZUVO_IMAGE_MEMORY_LIMIT_MB"), QString::number(budgetMb));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(driver, {QString::fromLatin1(path), file});
    process.waitForFinished(-1);
    Cost cost;
    cost.ms = double(timer.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        cost.result = process.exitStatus() == QProcess::NormalExit
                          ? "failed (" + QByteArray::number(process.exitCode()) + ")"
                          : QByteArray("crashed (killed?)");
        return cost;
    }
    for (const QByteArray &field : process.readAllStandardOutput().trimmed().split('\t')) {
        const QByteArray value = field.mid(field.indexOf('=') + 1);
        if (field.startsWith("peak="))
            cost.peakMb = value.toDouble();
        else if (field.startsWith("baseline="))
            cost.baselineMb = value.toDouble();
        else if (field.startsWith("result="))
            cost.result = value;
        else if (field.startsWith("refusal="))
            cost.refusal = value;
        else if (field.startsWith("why="))
            cost.why = value;
    }
    return cost;
}

// ImageMagick making the same thumbnail of the first frame or page, as ours
// does (reading every frame of an animation of 100,000 had not ended after
// 25 minutes); its peak from /usr/bin/time, when installed.
Cost openWithPeer(const QString &file)
{
    const bool timed = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QProcess process;
    QStringList args{file + QStringLiteral("[0]"), QStringLiteral("-thumbnail"), QStringLiteral("220x220"),
                     QStringLiteral("null:")};
    if (timed)
        args = QStringList{QStringLiteral("-f"), QStringLiteral("peak %M"), bench::convertProgram()} + args;
    QElapsedTimer timer;
    timer.start();
    process.start(timed ? QStringLiteral("/usr/bin/time") : bench::convertProgram(), args);
    process.waitForFinished(-1);
    Cost cost;
    cost.ms = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray err = process.readAllStandardError();
    const qsizetype peak = err.lastIndexOf("peak ");
    if (peak >= 0)
        cost.peakMb = err.mid(peak + 5).trimmed().toDouble() / 1024;
    cost.result = process.exitCode() == 0 ? "read" : "refused";
    return cost;
}

// The goal a cost misses, or nothing.
const char *missedGoal(const char *path, const Cost &cost, int budgetMb, bool legal)
{
    if (cost.result.startsWith("failed") || cost.result.startsWith("crashed"))
        return "  FAILED";
    const bool weighed = qstrcmp(path, "webp") == 0 || qstrcmp(path, "gif") == 0;
    if (weighed && cost.result == "refused" && cost.ms > kWeighedRefusalMs)
        return "  REFUSED LATE";
    // A real picture may be too large for a conversion that holds it whole
    // beside its encoder, if it says so (the goal below).
    if (legal && cost.result == "refused" && !(weighed && cost.refusal == "tooLarge"))
        return "  A REAL PICTURE REFUSED";
    if (cost.result == "refused" && (cost.why.isEmpty() || cost.refusal.isEmpty() || cost.refusal == "none"))
        return "  REFUSED WITHOUT A TYPED REASON";
    // The row's own cost: the baseline is the process's libraries and PDF writer.
    if (qstrcmp(path, "converter") == 0 && (cost.peakMb - cost.baselineMb > kConverterPeakMb || cost.ms > kConverterMs))
        return "  OVER THE GOAL";
    if (budgetMb > 0 && cost.peakMb > cost.baselineMb + budgetMb)
        return "  OVER THE BUDGET";
    return "";
}

int overGoal = 0;

void print(const char *who, const char *path, const Cost &cost, int budgetMb, bool legal)
{
    const char *missed = missedGoal(path, cost, budgetMb, legal);
    overGoal += *missed ? 1 : 0;
    const QByteArray kind = cost.result == "refused" ? " (" + cost.refusal + ")" : QByteArray();
    std::printf("    %-24s %8.0f ms %7.1f MB (base %5.1f)  %s%s%s%s%s\n", who, cost.ms, cost.peakMb, cost.baselineMb,
                cost.result.constData(), kind.constData(), cost.why.isEmpty() ? "" : ": ", cost.why.constData(),
                missed);
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const QString ours = QStringLiteral(ZUVO_PICTURE_OPEN);
    QString before;
    QString writeTo;
    QList<QByteArray> only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--before") == 0)
            before = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--write") == 0)
            writeTo = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--only") == 0)
            only = QByteArray(argv[i + 1]).split(',');
    }
    if (writeTo.isEmpty() && !QFileInfo::exists(ours))
        bench::skip(QStringLiteral("no zuvo_picture_open in the build"));

    QTemporaryDir work;
    const QDir folder(writeTo.isEmpty() ? work.path() : writeTo);
    QDir().mkpath(folder.path());
    for (const fixtures::PictureCase &picture : fixtures::pictureCases()) {
        if (!only.isEmpty() && !only.contains(picture.name))
            continue;
        const QByteArray bytes = picture.make();
        const QString file = folder.filePath(picture.fileName());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 2;
        out.close();
        if (!writeTo.isEmpty())
            continue;
        std::printf("%s %s (%lld bytes): %s\n", picture.format, picture.name, qint64(bytes.size()), picture.why);
        for (const int budget : {0, kLoweredBudgetMb}) {
            std::printf("  %s\n", budget == 0 ? "default budget"
                                              : qPrintable(QStringLiteral("ZUVO_IMAGE_MEMORY_LIMIT_MB=%1").arg(budget)));
            const QList<const char *> paths =
                QList<const char *>{"converter", "tool", "pdf", "png"} + morePaths(picture, bytes.size());
            for (const char *path : paths) {
                const bool legal = picture.kind == fixtures::PictureKind::legal;
                if (!before.isEmpty())
                    print(qPrintable(QStringLiteral("before, %1").arg(QLatin1String(path))), path,
                          openWith(before, path, file, budget), budget, legal);
                print(qPrintable(QStringLiteral("ours, %1").arg(QLatin1String(path))), path,
                      openWith(ours, path, file, budget), budget, legal);
            }
        }
        const Cost peer = openWithPeer(file);
        std::printf("    %-24s %8.0f ms %7.1f MB               %s\n", "ImageMagick -thumbnail", peer.ms, peer.peakMb,
                    peer.result.constData());
        QFile::remove(file);
    }
    if (writeTo.isEmpty())
        std::printf("%d open(s) missed a goal\n", overGoal);
    return 0;
}
