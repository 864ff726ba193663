#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace zuvo {

// Carries an operation's progress from its worker to a screen's state on the
// interface thread. The state cuts it loose when it dies, so a late report
// is dropped rather than posted to a dead object. post: any thread.
class ProgressRelay {
public:
    // `apply` runs on `target`'s thread while `target` lives.
    ProgressRelay(QObject *target, std::function<void(int, int)> apply)
        : m_target(target), m_apply(std::move(apply))
    {
    }

    void post(int done, int total)
    {
        std::lock_guard lock(m_lock);
        if (m_target) // queued: the event dies with the object if it goes first
            QMetaObject::invokeMethod(m_target, [apply = m_apply, done, total] { apply(done, total); },
                                      Qt::QueuedConnection);
    }
    void detach()
    {
        std::lock_guard lock(m_lock);
        m_target = nullptr;
    }

    // A callable a worker may keep past the target's life.
    static std::function<void(int, int)> callback(const std::shared_ptr<ProgressRelay> &relay)
    {
        return [relay](int done, int total) { relay->post(done, total); };
    }

private:
    std::mutex m_lock;
    QObject *m_target;
    std::function<void(int, int)> m_apply;
};

} // namespace zuvo
