// The app's resident memory idle on Home at start and after each of eight
// batches of 40 photos (3000 x 2000 JPEGs) through the image converter, then
// after each of three views of a 100-page document opened in the viewer,
// read to the end and closed. The whole app runs as it starts for a user (a
// fresh profile); only the file dialogs answer by themselves. The goals:
// back on Home within 150 MB of the start, and levelled off: after the last
// batch within 20 MB of the second.
//   zuvo_bench_memory_batches [--batches n] [--photos n]
// Without a display it draws offscreen; under xvfb-run as the user sees it.
#include "benchmemory.h"
#include "benchphotos.h"

#include "app/startup.h"
#include "app/zuvoapplication.h"
#include "concurrency/freememory.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "core/privatefolder.h"
#include "core/viewerargs.h"
#include "features/converter/convertercontroller.h"
#include "files/filedialogservice.h"
#include "ui/uikit.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPromise>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(ZuvoPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_CorePlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zuvo_PdfViewPlugin)

namespace {

constexpr QSize kPhotoSize(3000, 2000);
constexpr double kGoalMb = 150;
constexpr double kLevelGoalMb = 20;
constexpr int kViews = 3;

// A photo-like picture: soft light, shapes and grain, so that its JPEG has
// a photo's size (about 2 MB at quality 90) and no flat areas.
QImage photoLike(int seed)
{
    QRandomGenerator random(quint32(seed) * 7919u + 1);
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kPhotoSize.height());
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 80));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)), int(random.bounded(256)),
                                         int(random.bounded(60, 200))));
        painter.drawEllipse(QPointF(random.bounded(kPhotoSize.width()), random.bounded(kPhotoSize.height())),
                            random.bounded(40, 700), random.bounded(40, 500));
    }
    painter.end();
    bench::addGrain(image, random);
    return image;
}

// In a child process, so the bench's own pictures are no part of the app's figures.
void makePhotos(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(1000 + i));
        if (!photoLike(i).save(path, "JPEG", 90))
            throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// Answers the open dialog with the photos and the folder dialog with a new
// folder per batch, as a user who picks them would.
class AnsweringDialogs final : public zuvo::FileDialogService {
public:
    AnsweringDialogs(QList<QUrl> photos, QString outputs) : m_photos(std::move(photos)), m_outputs(std::move(outputs)) {}

    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) override
    {
        return answer(std::optional(QUrl::fromLocalFile(QDir(nextFolder()).filePath(request.proposedName))));
    }
    QFuture<std::optional<QUrl>> pickFolder(const QString &) override
    {
        return answer(std::optional(QUrl::fromLocalFile(nextFolder())));
    }
    QFuture<QList<QUrl>> openFiles(const OpenRequest &) override { return answer(m_photos); }
    void savedInto(const QString &) override {}

private:
    template <typename T> static QFuture<T> answer(T value)
    {
        QPromise<T> promise;
        promise.start();
        promise.addResult(std::move(value));
        promise.finish();
        return promise.future();
    }
    QString nextFolder()
    {
        const QString folder = QDir(m_outputs).filePath(QString::number(++m_batch));
        QDir().mkpath(folder);
        return folder;
    }

    QList<QUrl> m_photos;
    QString m_outputs;
    int m_batch = 0;
};

double rssMb() { return bench::statusKb("VmRSS") / 1024.0; }

// What malloc has handed out and not had back, in every arena.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Lets the app settle as a user's idle app does: timers, deferred deletes,
// animations and the QML engine's collections get their turn.
double idleRssMb()
{
    QTest::qWait(3000);
    return rssMb();
}

// What glibc would give back on request: the part of the figure that is
// free memory the allocator keeps.
double trimmedRssMb()
{
    malloc_trim(0);
    return rssMb();
}

bool waitFor(const std::function<bool()> &done, int seconds)
{
    return QTest::qWaitFor(done, seconds * 1000);
}

zuvo::ConverterController *converterOf(QQuickWindow &window)
{
    // Screens hang in the item tree, not always in the object tree.
    QList<QQuickItem *> items{window.contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (auto *found = items[i]->findChild<zuvo::ConverterController *>(QString(), Qt::FindDirectChildrenOnly))
            return found;
        items += items[i]->childItems();
    }
    return nullptr;
}

// One batch: the photos added through the open dialog, converted to JPEG and
// saved into a folder, then back to Home.
void runBatch(QQuickWindow &window, int photos)
{
    zuvo::AppRouter::instance().go(QStringLiteral("/convert"));
    zuvo::ConverterController *converter = nullptr;
    if (!waitFor([&] { return (converter = converterOf(window)) != nullptr; }, 20))
        throw std::runtime_error("the converter did not open");
    converter->pick();
    if (!waitFor([&] { return converter->count() == photos; }, 120))
        throw std::runtime_error("the photos were not added");
    QTest::qWait(1500); // the rows' thumbnails are drawn
    converter->run();
    if (!waitFor([&] { return converter->busy(); }, 10) || !waitFor([&] { return !converter->busy(); }, 600))
        throw std::runtime_error("the batch did not end");
    QTest::qWait(1000); // the Done dialog shows
    zuvo::AppRouter::instance().go(QStringLiteral("/"));
}

// A 100-page document of text pages, made once.
QString hundredPages(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("hundred.pdf"));
    QProcess qpdf;
    const QString manual = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (int i = 0; i < 10; ++i)
        args << manual << QStringLiteral("1-10");
    args << QStringLiteral("--") << path;
    qpdf.start(QStringLiteral("qpdf"), args);
    if (!qpdf.waitForFinished(60000) || !QFile::exists(path))
        throw std::runtime_error("qpdf could not make the document");
    return path;
}

// The document opened in the viewer, scrolled through page by page as a
// reader would, and closed.
void viewDocument(QQuickWindow &window, const QString &path)
{
    zuvo::AppRouter::instance().push(QStringLiteral("/viewer"),
                                     QVariant::fromValue(zuvo::ViewerArgs::fromPath(QStringLiteral("hundred.pdf"), path)));
    QTest::qWait(4000);
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(&window, Qt::Key_PageDown);
        QTest::qWait(60);
    }
    QTest::qWait(2000);
    zuvo::AppRouter::instance().go(QStringLiteral("/"));
}

} // namespace

int main(int argc, char *argv[])
{
    zuvo::configureAllocator(); // as the app's main does
    if (argc == 4 && qstrcmp(argv[1], "--make-photos") == 0) {
        QGuiApplication maker(argc, argv);
        makePhotos(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        return 0;
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // A new user's profile, inside the bench's own folder.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, work.filePath(QString::fromLatin1(name)).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    zuvo::ZuvoApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(zuvo::kOrganisationName));
    QApplication::setApplicationName(QString::fromLatin1(zuvo::kApplicationName));
    QApplication::setApplicationVersion(zuvo::UiKit::version());

    QCommandLineParser parser;
    const QCommandLineOption batchesOption("batches", "converter batches", "n", "8");
    const QCommandLineOption photosOption("photos", "photos a batch", "n", "40");
    const QCommandLineOption noViewer("no-viewer", "leave out the viewer's document");
    // Under a heap profiler (heaptrack): what is held then reads as leaked.
    const QCommandLineOption endAtHome("end-at-home", "end the process at once after the last figure");
    parser.addOptions({batchesOption, photosOption, noViewer, endAtHome});
    parser.process(app);
    const int batches = parser.value(batchesOption).toInt();
    const int photos = parser.value(photosOption).toInt();

    const QString photoFolder = work.filePath(QStringLiteral("photos"));
    QDir().mkpath(photoFolder);
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--make-photos"), photoFolder, QString::number(photos)})
        != 0) {
        std::fputs("cannot make the photos\n", stderr);
        return 1;
    }
    QList<QUrl> urls;
    for (const QString &name : QDir(photoFolder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        urls << QUrl::fromLocalFile(QDir(photoFolder).filePath(name));

    int code = 0;
    {
        QQmlApplicationEngine engine;
        if (!zuvo::startApplication(engine, {}))
            return 1;
        zuvo::FileDialogService::install(
            std::make_unique<AnsweringDialogs>(urls, work.filePath(QStringLiteral("saved"))));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        // Past the first-run pages and the tour, as a user who skipped them.
        zuvo::AppState &state = zuvo::AppState::instance();
        state.onboardingDone()->set();
        state.tourDone()->set(true);
        zuvo::AppRouter::instance().go(QStringLiteral("/"));
        try {
            const double start = idleRssMb();
            std::printf("idle on Home at start: %.0f MB, heap in use %.0f MB\n", start, heapInUseMb());
            double last = start;
            double second = start;
            for (int batch = 1; batch <= batches; ++batch) {
                runBatch(*window, photos);
                last = idleRssMb();
                if (batch == 2)
                    second = last;
                std::printf("after batch %d of %d photos: %.0f MB (%+.0f MB, %.2fx the start), heap in use %.0f MB\n",
                            batch, photos, last, last - start, last / start, heapInUseMb());
                std::fflush(stdout);
            }
            if (batches >= 2)
                std::printf("%s: after batch %d %+.0f MB against batch 2 (goal: within %.0f MB)\n",
                            std::abs(last - second) <= kLevelGoalMb ? "levelled off" : "still growing", batches,
                            last - second, kLevelGoalMb);
            if (!parser.isSet(noViewer)) {
                const QString document = hundredPages(work.path());
                for (int view = 1; view <= kViews; ++view) {
                    viewDocument(*window, document);
                    const double viewed = idleRssMb();
                    std::printf("after the 100-page document viewed and closed (%d): %.0f MB (%+.0f MB), heap in "
                                "use %.0f MB\n",
                                view, viewed, viewed - last, heapInUseMb());
                    std::fflush(stdout);
                    last = viewed;
                }
            }
            if (parser.isSet(endAtHome)) {
                std::fflush(stdout);
                std::exit(0);
            }
            const double trimmed = trimmedRssMb();
            std::printf("what the allocator still kept: %.0f MB\n", last - trimmed);
            std::printf("%s: %+.0f MB against the start (goal: within %.0f MB)\n",
                        last - start <= kGoalMb ? "met" : "missed", last - start, kGoalMb);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            code = 1;
        }
    }
    zuvo::stopApplication();
    return code;
}
