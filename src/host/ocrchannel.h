#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace zuvo {

// One answer of the text-recognition channel: a success with its value, an
// error with a code and a message, or "not implemented" (no handler, or a
// method the handler does not know).
struct OcrReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant value;  // success only
    QString code;    // error only
    QString message; // error only; may be empty

    static OcrReply success(QVariant value) { return {Kind::success, std::move(value), {}, {}}; }
    static OcrReply error(QString code, QString message)
    {
        return {Kind::error, {}, std::move(code), std::move(message)};
    }
    static OcrReply notImplemented() { return {}; }
};

class OcrChannel;

// The single-use answer handle of one call. Copies share the call; the first
// answer wins and later ones are ignored. Any thread may answer: the answer
// reaches the caller on the channel's thread (at once when given on that
// thread). If every copy is dropped unanswered, the call is answered with
// the error "ocr", so no caller waits forever.
class OcrResponder {
public:
    void answer(OcrReply reply) const;
    void success(QVariant value) const { answer(OcrReply::success(std::move(value))); }
    void error(const QString &code, const QString &message) const { answer(OcrReply::error(code, message)); }
    void notImplemented() const { answer(OcrReply::notImplemented()); }

private:
    friend class OcrChannel;
    struct Call;
    explicit OcrResponder(std::shared_ptr<Call> call) : m_call(std::move(call)) {}
    std::shared_ptr<Call> m_call;
};

// The in-process method channel "zuvo/ocr": the application calls a method
// with a QVariant argument and gets exactly one OcrReply on the channel's
// thread (the interface thread for the app's instance). A handler (the
// Tesseract backend, or a test double) serves the calls. Not copyable.
class OcrChannel : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kName = "zuvo/ocr";

    // Called on the channel's thread for each call; it answers through the
    // responder now or later, from any thread.
    using Handler = std::function<void(const QString &method, const QVariant &arguments, OcrResponder)>;

    explicit OcrChannel(QObject *parent = nullptr);
    ~OcrChannel() override;

    // The application's channel, made on first use: first use it on the
    // interface thread (startApplication does).
    static OcrChannel &instance();

    // Replaces the handler (an empty one removes it). Channel's thread.
    void setHandler(Handler handler);
    bool hasHandler() const { return bool(m_handler); }

    // Calls `method`. The future finishes on the channel's thread with the
    // one answer: not-implemented at once when there is no handler; a
    // handler that throws answers "ocr" with the exception's text. The
    // future is cancelled instead when the channel is closed or destroyed
    // before the answer arrives. Channel's thread; never throws.
    QFuture<OcrReply> invoke(const QString &method, const QVariant &arguments = {});

    // From here on answers are dropped (their futures cancelled) and new
    // calls are not passed to the handler: the window is going away. Any thread.
    void close();

private:
    friend class OcrResponder;
    Handler m_handler;
    std::shared_ptr<std::atomic_bool> m_closed;
};

} // namespace zuvo
