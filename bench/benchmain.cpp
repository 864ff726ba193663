/*
 * Collects the benchmarks that static Registration objects in other files add to a shared
 * registry, then lets main run those whose names match the command line. Each benchmark times its
 * work with bestMs, runs peer tools through runTool and prints lines through report. main catches
 * an exception per benchmark, so one failure does not stop the rest, and exits with 1 if any
 * failed.
 */
#include "benchsupport.h"
#include "concurrency/freememory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {
// Function-local static, so it exists once the first Registration calls it, even when that object
// lives in a file initialised before this one.
std::vector<Benchmark> &registry()
{
    static std::vector<Benchmark> benchmarks;
    return benchmarks;
}
} // namespace

Registration::Registration(const char *name, std::function<void()> run)
{
    registry().push_back({name, std::move(run)});
}

double bestMs(int repeats, const std::function<void()> &work)
{
    // The first run always replaces this start value; with zero repeats it is returned as is.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || (process.exitCode() != 0 && process.exitCode() != 3)) // qpdf: 3 = warnings
        throw std::runtime_error(program.toStdString() + " failed: "
                                 + process.readAllStandardError().toStdString());
}

void report(const char *what, double oursMs, const char *peer, double peerMs)
{
    // A ratio below 1 means ours was faster, for example 50 ms against 200 ms prints 0.25.
    std::printf("%-34s ours %9.1f ms   %-22s %9.1f ms   ratio %.2f\n", what, oursMs, peer, peerMs,
                oursMs / peerMs);
    std::fflush(stdout);
}

} // namespace bench

// Usage: zuvo_bench_assembly [name-part...] runs the benchmarks whose names contain
// one of the parts (all without arguments).
int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    // Set before QGuiApplication is built, so Qt painting and PDF writing work on a machine
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList filters = app.arguments().mid(1);
    int failures = 0;
    for (const bench::Benchmark &benchmark : bench::registry()) {
        const QString name = QString::fromLatin1(benchmark.name);
        // With no arguments every benchmark runs; otherwise a name needs to contain just one of
        // the arguments.
        if (!filters.isEmpty()
            && std::none_of(filters.begin(), filters.end(),
                            [&](const QString &f) { return name.contains(f); }))
            continue;
        try {
            benchmark.run();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s failed: %s\n", benchmark.name, e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
