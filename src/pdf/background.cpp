#include "background.h"

namespace zuvo::pdf {

QThreadPool *codecPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

QThreadPool *pagePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

} // namespace zuvo::pdf
