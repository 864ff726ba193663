#include "processlimits.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace zuvo::thumbnails {
namespace {

const char *g_alarmMessage = "time limit reached";
const char g_prefix[] = "zuvo-pdf-thumbnailer: ";

extern "C" void onLimit(int)
{
    // Only async-signal-safe calls here. Nothing has been written yet: the
    // output file is only created after the alarm is off.
    (void)!::write(STDERR_FILENO, g_prefix, sizeof g_prefix - 1);
    (void)!::write(STDERR_FILENO, g_alarmMessage, std::strlen(g_alarmMessage));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(1);
}

bool lowerLimit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit current{};
    if (::getrlimit(resource, &current) != 0)
        return false;
    rlimit wanted{soft, hard};
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < wanted.rlim_max)
        wanted.rlim_max = current.rlim_max;
    if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur < wanted.rlim_cur)
        wanted.rlim_cur = current.rlim_cur;
    if (wanted.rlim_cur > wanted.rlim_max)
        wanted.rlim_cur = wanted.rlim_max;
    return ::setrlimit(resource, &wanted) == 0;
}

// The bytes of address space mapped now (first field of /proc/self/statm,
// in pages); 0 when unknown.
std::uint64_t mappedBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return 0;
    unsigned long long pages = 0;
    const bool ok = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    return ok ? pages * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

bool limitProcess(std::uint64_t headroomBytes, std::chrono::seconds cpu)
{
    struct sigaction action {};
    action.sa_handler = onLimit;
    sigemptyset(&action.sa_mask);
    bool ok = ::sigaction(SIGXCPU, &action, nullptr) == 0;

    const std::uint64_t mapped = mappedBytes();
    if (mapped > 0) {
        const rlim_t space = rlim_t(mapped + headroomBytes);
        ok &= lowerLimit(RLIMIT_AS, space, space);
    } else {
        ok = false;
    }
    // SIGXCPU at the soft limit; the kernel kills at the hard one should
    // the handler not get to run.
    ok &= lowerLimit(RLIMIT_CPU, rlim_t(cpu.count()), rlim_t(cpu.count() + 2));
    ok &= lowerLimit(RLIMIT_CORE, 0, 0);
    return ok;
}

void armAlarm(std::chrono::milliseconds after, const char *message)
{
    g_alarmMessage = message;
    struct sigaction action {};
    action.sa_handler = onLimit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = after.count() / 1000;
    timer.it_value.tv_usec = (after.count() % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarmAlarm()
{
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::signal(SIGALRM, SIG_IGN); // one already pending is dropped
}

} // namespace zuvo::thumbnails
