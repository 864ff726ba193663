#include "parallelrows.h"

#include "concurrency/workerpool.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>

namespace zuvo {

void parallelRows(int rows, const std::function<void(int, int)> &work, int band)
{
    if (rows <= 0)
        return;
    band = std::max(band, 1);
    const int bands = (rows + band - 1) / band;
    const int helpers = std::min(QThread::idealThreadCount(), bands) - 1;
    if (helpers <= 0) {
        work(0, rows);
        return;
    }
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        QMutex mutex;
        QWaitCondition allDone;
    };
    // The caller takes bands too and waits only for bands already taken, so
    // it may itself run on the codec pool: nothing waits for a queued helper.
    // A helper may start after the call returned: it then finds no band left
    // and never touches `work`, only the shared counters it keeps alive.
    auto shared = std::make_shared<Shared>();
    const auto takeBands = [shared, bands, rows, band, &work] {
        for (int b = shared->next.fetch_add(1); b < bands; b = shared->next.fetch_add(1)) {
            work(b * band, std::min(rows, (b + 1) * band));
            if (shared->done.fetch_add(1) + 1 == bands) {
                QMutexLocker lock(&shared->mutex);
                shared->allDone.wakeAll();
            }
        }
    };
    for (int i = 0; i < helpers; ++i)
        WorkerPool::codec().start(takeBands);
    takeBands();
    QMutexLocker lock(&shared->mutex);
    while (shared->done.load() < bands)
        shared->allDone.wait(lock.mutex());
}

} // namespace zuvo
