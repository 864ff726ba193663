/*
 * Runs the worker as one QThread whose event loop executes tasks queued on a receiver QObject that
 * lives there. Queued calls on one object run in posting order. The singleton sits behind a mutex.
 * shutdown() takes it out of the global before queueing its final task, so a later instance()
 * builds a fresh worker while the old one drains.
 */
#include "pdfworker.h"

#include <QObject>
#include <QThread>

#include <mutex>

namespace zuvo::pdf {

struct PdfWorker::Impl {
    QThread thread;
    QObject *receiver = nullptr; // lives on `thread`; queued calls keep their order
};

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<PdfWorker> g_instance;
} // namespace

PdfWorker::PdfWorker() : m_impl(std::make_unique<Impl>())
{
    m_impl->thread.setObjectName(QStringLiteral("PdfWorker"));
    m_impl->receiver = new QObject;
    m_impl->receiver->moveToThread(&m_impl->thread);
    QObject::connect(&m_impl->thread, &QThread::started, m_impl->receiver,
                     [] { zuvo::detail::t_workerRank = WorkerRank::PdfWorker; }, Qt::DirectConnection);
    // The receiver is deleted by the loop once the thread finishes.
    QObject::connect(&m_impl->thread, &QThread::finished, m_impl->receiver, &QObject::deleteLater);
    m_impl->thread.start();
}

PdfWorker::~PdfWorker()
{
    m_impl->thread.quit();
    m_impl->thread.wait();
}

PdfWorker &PdfWorker::instance()
{
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance)
        g_instance.reset(new PdfWorker);
    return *g_instance;
}

void PdfWorker::shutdown()
{
    std::unique_ptr<PdfWorker> worker;
    {
        std::lock_guard lock(g_instanceMutex);
        worker = std::move(g_instance);
    }
    // Queued jobs run before this last one, which drops the context and ends the loop.
    if (worker) {
        QMetaObject::invokeMethod(
            worker->m_impl->receiver,
            [] {
                EngineContext::releaseForThisThread();
                // The context is released on the worker thread itself, after every task queued
                // before this one.
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        worker->m_impl->thread.wait();
    }
}

void PdfWorker::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_impl->receiver, std::move(task), Qt::QueuedConnection);
}

} // namespace zuvo::pdf
