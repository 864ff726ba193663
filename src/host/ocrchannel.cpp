#include "ocrchannel.h"

#include "concurrency/futurecontext.h"

#include <QPromise>

#include <atomic>
#include <exception>

namespace zuvo {

// The state of one call, shared by the responder's copies. The promise is
// finished from whichever thread answers; onContext brings the answer to
// the channel's thread.
struct OcrResponder::Call {
    QPromise<OcrReply> promise;
    std::atomic_bool answered = false;
    std::shared_ptr<std::atomic_bool> closed;

    explicit Call(std::shared_ptr<std::atomic_bool> closedFlag) : closed(std::move(closedFlag)) { promise.start(); }
    ~Call()
    {
        // A handler that lost its responder still answers the call.
        finish(OcrReply::error(QStringLiteral("ocr"), QStringLiteral("The recognition ended without an answer.")));
    }

    void finish(OcrReply reply)
    {
        if (answered.exchange(true))
            return;
        if (closed->load()) {
            promise.future().cancel();
        } else {
            promise.addResult(std::move(reply));
        }
        promise.finish();
    }
};

void OcrResponder::answer(OcrReply reply) const
{
    if (m_call)
        m_call->finish(std::move(reply));
}

OcrChannel::OcrChannel(QObject *parent) : QObject(parent), m_closed(std::make_shared<std::atomic_bool>(false)) {}

OcrChannel::~OcrChannel()
{
    close();
}

OcrChannel &OcrChannel::instance()
{
    static OcrChannel *channel = new OcrChannel(); // lives as long as the process
    return *channel;
}

void OcrChannel::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QFuture<OcrReply> OcrChannel::invoke(const QString &method, const QVariant &arguments)
{
    auto call = std::make_shared<OcrResponder::Call>(m_closed);
    QFuture<OcrReply> answer = call->promise.future();
    if (m_closed->load()) {
        call->answered = true;
        call->promise.future().cancel();
        call->promise.finish();
    } else if (!m_handler) {
        call->finish(OcrReply::notImplemented());
    } else {
        try {
            m_handler(method, arguments, OcrResponder(call));
        } catch (const std::exception &error) {
            call->finish(OcrReply::error(QStringLiteral("ocr"), QString::fromUtf8(error.what())));
        } catch (...) {
            call->finish(OcrReply::error(QStringLiteral("ocr"), QString()));
        }
    }
    call.reset(); // the handler's copies, if any, now own the call
    return onContext(this, answer);
}

void OcrChannel::close()
{
    m_closed->store(true);
}

} // namespace zuvo
