// Start-up: from starting the process to its first frame drawn, for the app
// at home with a fresh profile, at home a second time (the profile kept) and
// with a many-page manual named on its command line; against the floor Qt
// itself sets, a minimal Qt Quick window built beside this bench. Taken in
// turns, round by round; prints the median of each and the ratio to the
// floor (goal at most 1.5). Needs a display: without one it runs itself
// under xvfb-run.
#include "benchutil.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

#include <map>

namespace {

constexpr int kRounds = 9;

// Milliseconds from start to the program's "first frame" line.
double timeToFirstFrame(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    QByteArray out;
    while (!out.contains("first frame\n")) {
        if (timer.elapsed() > 60000 || !process.waitForReadyRead(60000)) {
            std::fprintf(stderr, "%s drew no first frame: %s\n", qPrintable(program),
                         process.readAllStandardError().constData());
            std::exit(2);
        }
        out += process.readAllStandardOutput();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return ms;
}

QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("ZUVO_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                 const_cast<char *>("-s"), const_cast<char *>("-screen 0 1400x900x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString manual = bench::multiPagePdf(argc, argv, work.path());
    const QString floor = QStringLiteral(ZUVO_STARTUP_FLOOR);
    const QString ours = QStringLiteral(ZUVO_APP);

    const QString keptHome = work.filePath(QStringLiteral("kept"));
    QDir().mkpath(keptHome);
    timeToFirstFrame(ours, {}, environmentWithHome(keptHome)); // the profile a second start finds
    timeToFirstFrame(floor, {}, environmentWithHome(keptHome)); // both programs' files in the page cache

    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < kRounds; ++round) {
        const QString freshHome = work.filePath(QStringLiteral("fresh%1").arg(round));
        QDir().mkpath(freshHome);
        times["floor"].push_back(timeToFirstFrame(floor, {}, environmentWithHome(freshHome)));
        times["fresh"].push_back(timeToFirstFrame(ours, {}, environmentWithHome(freshHome)));
        times["second"].push_back(timeToFirstFrame(ours, {}, environmentWithHome(keptHome)));
        times["viewer"].push_back(timeToFirstFrame(ours, {manual}, environmentWithHome(keptHome)));
    }
    const double floorMs = median(times["floor"]);
    std::printf("start-up to the first frame, median of %d rounds; the viewer opens %s\n", kRounds,
                qPrintable(QFileInfo(manual).fileName()));
    bench::report("home, fresh profile", median(times["fresh"]), "Qt window", floorMs);
    bench::report("home, second start", median(times["second"]), "Qt window", floorMs);
    bench::report("viewer with a manual", median(times["viewer"]), "Qt window", floorMs);
    return 0;
}
