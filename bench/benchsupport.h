#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A small benchmark harness: each benchmark compares one of our operations
// with a peer tool on the same input, in the same run, and prints the ratio.
namespace bench {

struct Benchmark {
    const char *name;
    std::function<void()> run;
};

// Registers a benchmark at static-initialisation time.
struct Registration {
    Registration(const char *name, std::function<void()> run);
};

// The best wall time in milliseconds of `repeats` runs of `work`.
double bestMs(int repeats, const std::function<void()> &work);

// Runs a program to its end; throws when it fails.
void runTool(const QString &program, const QStringList &args);

// Prints "name: ours X ms, peer Y ms, ratio Z".
void report(const char *what, double oursMs, const char *peer, double peerMs);

} // namespace bench
