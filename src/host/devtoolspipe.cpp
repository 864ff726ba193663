/*
 * Runs a Chromium child with three extra pipes and speaks the DevTools protocol over them. start()
 * creates the pipes, places their child ends at fd 3, 4 and 2 in the forked child, and hooks
 * socket notifiers so that the event loop drives writePending, readAvailable and readErrors.
 * send() queues NUL-framed JSON in m_out and stores a reply by id. readAvailable splits m_in at
 * each NUL, and dispatch() passes answers to their stored replies and everything else to the event
 * signal. Every end (child finished, broken write, oversized message, end of stream) goes through
 * close(), which acts once, drops pending replies and emits closed().
 */
#include "devtoolspipe.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace zuvo {
namespace {
// Only the end of the child's stderr is kept, since errorLine needs no more than its final lines.
constexpr qsizetype kErrorTailBytes = 8 * 1024;
} // namespace

DevToolsPipe::DevToolsPipe(QObject *parent) : QObject(parent) {}

// Disconnecting first keeps the finished handler from running against an object that is being
// destroyed while the child is killed and awaited for up to two seconds.
DevToolsPipe::~DevToolsPipe()
{
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
            m_process->waitForFinished(2000);
        }
    }
    // Only the destructor closes descriptors; close() leaves them open, so errorLine can still
    // read stderr after the pipe has closed.
    for (int fd : {m_readFd, m_writeFd, m_errorFd})
        if (fd >= 0)
            ::close(fd);
}

void DevToolsPipe::readErrors()
{
    if (m_errorFd < 0)
        return;
    char buffer[4096];
    // Drains the non-blocking stderr pipe until it would block or ends, trimming after each chunk:
    // 8000 bytes kept plus 4096 read gives 12096, so the first 3904 bytes are dropped.
    for (;;) {
        const ssize_t got = ::read(m_errorFd, buffer, sizeof buffer);
        if (got > 0) {
            m_errorTail.append(buffer, got);
            if (m_errorTail.size() > kErrorTailBytes)
                m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // At end of file the notifier is switched off, since a pipe at its end stays readable and
        // would keep firing.
        if (got == 0 && m_errorNotifier) // every writer has gone
            m_errorNotifier->setEnabled(false);
        return;
    }
}

// Running means started and not yet closed; the process itself may still be ending.
bool DevToolsPipe::isRunning() const { return m_process && !m_closed; }

QString DevToolsPipe::errorLine()
{
    readErrors(); // what it wrote before it ended is in the pipe by now
    QString last;
    QString marked;
    // With the lines "a", "x:ERROR:y" and "b" the answer is "x:ERROR:y"; with only "a" and "b" it
    // is "b".
    for (const QByteArray &raw : m_errorTail.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        last = line;
        if (line.contains(QLatin1String(":ERROR:")) || line.contains(QLatin1String(":FATAL:")))
            marked = line;
    }
    return marked.isEmpty() ? last : marked;
}

bool DevToolsPipe::start(const QString &program, const QStringList &arguments)
{
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC on every end keeps all of them out of the child except the copies the modifier
    // places at 2, 3 and 4.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    // Its stderr is read, not discarded: when the browser ends at once (its
    // sandbox cannot start as root), its last words there are the reason.
    // Our own pipe, so that what it wrote can be read the moment fd 4 ends.
    int errors[2] = {-1, -1};
    // When a later pipe fails, its ends become -1, so the cleanup closes only what was opened;
    // errors is never open on this path.
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        fromChild[0] = fromChild[1] = -1;
    } else if (::pipe2(errors, O_CLOEXEC) != 0) {
        errors[0] = errors[1] = -1;
    }
    if (fromChild[0] < 0 || errors[0] < 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    const int childIn = toChild[0];
    const int childOut = fromChild[1];
    const int childErr = errors[1];

    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // The null devices only satisfy QProcess; the modifier then puts the stderr pipe over fd 2.
    m_process->setStandardErrorFile(QProcess::nullDevice()); // replaced in the child
    // Runs in the child between fork and exec: async-signal-safe calls only.
    // The pipe ends are first moved above 4 so that placing one cannot
    // overwrite the other; dup2 leaves the placed copies open across exec.
    m_process->setChildProcessModifier([childIn, childOut, childErr] {
        const int in = ::fcntl(childIn, F_DUPFD_CLOEXEC, 10);
        const int out = ::fcntl(childOut, F_DUPFD_CLOEXEC, 10);
        const int err = ::fcntl(childErr, F_DUPFD_CLOEXEC, 10);
        // Any failed duplication ends the child with status 127 before exec; setpgid makes it lead
        // a group of its own, so that a signal to -pid also reaches the helpers it forks.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 3) != 3 || ::dup2(out, 4) != 4 || ::dup2(err, 2) != 2)
            ::_exit(127);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // A crash also ends in finished, so this handler closes the pipe for every end of a child that
    // started.
    connect(m_process, &QProcess::finished, this, [this] {
        // Helpers that outlive the browser have nobody left to serve, and
        // would keep writing into its profile folder.
        if (m_pid > 0)
            ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
        readAvailable(); // what it wrote before it ended
        close();
    });
    // Only a failed start closes here; other errors are followed by finished.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            close();
    });
    // The parent's copies of the child ends are closed right after start, so the child holds the
    // only writers, and fd 4 and stderr read as ended once it and its helpers exit.
    m_process->start();
    ::close(childIn);
    ::close(childOut);
    ::close(childErr);
    // The descriptors are stored before the start is checked, so the destructor closes them even
    // when start() answers false.
    m_writeFd = toChild[1];
    m_readFd = fromChild[0];
    m_errorFd = errors[0];
    if (!m_process->waitForStarted(10000)) {
        close();
        return false;
    }
    // Because of setpgid(0, 0) in the child, this pid is also its process group id, used as -m_pid
    // by every kill.
    m_pid = m_process->processId();
    // A write to a child that died must give EPIPE, not end this program.
    // QProcess ignores SIGPIPE only once it writes a child's stdin (never
    // here), so do as it does: ignore it unless someone handles it.
    static const bool sigpipeIgnored = [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    Q_UNUSED(sigpipeIgnored);
    ::fcntl(m_readFd, F_SETFL, ::fcntl(m_readFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_writeFd, F_SETFL, ::fcntl(m_writeFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_errorFd, F_SETFL, ::fcntl(m_errorFd, F_GETFL) | O_NONBLOCK);
    // Non-blocking descriptors let each handler read or write until EAGAIN without stalling the
    // event loop.
    m_errorNotifier = new QSocketNotifier(m_errorFd, QSocketNotifier::Read, this);
    connect(m_errorNotifier, &QSocketNotifier::activated, this, &DevToolsPipe::readErrors);
    m_readNotifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &DevToolsPipe::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_writeFd, QSocketNotifier::Write, this);
    // The write notifier stays off until a write would block, since an empty pipe is always
    // writable and would fire continually.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &DevToolsPipe::writePending);
    return true;
}

void DevToolsPipe::send(const QString &method, const QJsonObject &params, const QString &sessionId, Reply reply)
{
    if (m_closed || m_writeFd < 0)
        return;
    // Ids start at 1 and are unique per pipe.
    const int id = ++m_nextId;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    // Without a reply no id is stored, and dispatch drops that command's answer.
    if (reply)
        m_replies.insert(id, std::move(reply));
    // Compact JSON contains no raw NUL, so the NUL appended after it marks the end of the message
    // unambiguously.
    m_out += QJsonDocument(message).toJson(QJsonDocument::Compact);
    m_out += '\0';
    writePending();
}

void DevToolsPipe::writePending()
{
    // Partial writes are kept: with 100 bytes queued and 60 written, the loop retries with the 40
    // that remain.
    while (!m_out.isEmpty() && !m_closed) {
        const ssize_t written = ::write(m_writeFd, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (written > 0) {
            m_out.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // Reached on EPIPE, on other write errors and on a write of zero bytes.
        kill(); // EPIPE: the child is gone
        return;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

// Reads until the pipe would block, then dispatches every complete message in order.
void DevToolsPipe::readAvailable()
{
    if (m_readFd < 0 || m_closed)
        return;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(m_readFd, buffer, sizeof buffer);
        if (got > 0) {
            m_in.append(buffer, got);
            // A buffer past maxMessageBytes with no NUL anywhere in it cannot finish a message
            // within the limit, so the child is killed.
            if (m_in.size() > maxMessageBytes && !m_in.contains('\0')) {
                kill();
                return;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of the pipe: what is complete is still answered.
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        // End of stream: the notifier is switched off, which the check after the dispatch loop
        // uses to detect it.
        break;
    }
    qsizetype end;
    // Dispatch stops if a handler closes the pipe; an incomplete last message stays in m_in for
    // the next read.
    while (!m_closed && (end = m_in.indexOf('\0')) >= 0) {
        const QByteArray message = m_in.left(end);
        m_in.remove(0, end + 1);
        dispatch(message);
    }
    // After end of stream with the pipe still open nothing more can arrive, so the group is killed
    // and closed() follows.
    if (m_readNotifier && !m_readNotifier->isEnabled() && !m_closed)
        kill();
}

void DevToolsPipe::dispatch(const QByteArray &message)
{
    // Text that is not a JSON object yields an empty object with neither id nor method, and it is
    // ignored.
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    const QString sessionId = object.value(QStringLiteral("sessionId")).toString();
    if (object.contains(QStringLiteral("id"))) {
        // take() removes the reply, so it runs at most once; an unknown or already answered id is
        // ignored.
        const Reply reply = m_replies.take(object.value(QStringLiteral("id")).toInt());
        if (!reply)
            return;
        const QJsonObject error = object.value(QStringLiteral("error")).toObject();
        QString text = error.value(QStringLiteral("message")).toString();
        // An error object without a message still gives a non-empty text, so callers can test the
        // error by emptiness alone.
        if (!error.isEmpty() && text.isEmpty())
            text = QStringLiteral("error");
        reply(object.value(QStringLiteral("result")).toObject(), text);
        return;
    }
    const QString method = object.value(QStringLiteral("method")).toString();
    if (!method.isEmpty())
        emit event(method, object.value(QStringLiteral("params")).toObject(), sessionId);
}

void DevToolsPipe::kill()
{
    if (m_process && m_process->state() != QProcess::NotRunning && m_pid > 0)
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    close();
}

// Signal 0 only probes the group; ESRCH alone means no member is left, and any other failure
// counts as still running.
bool DevToolsPipe::groupEnded() const
{
    if (m_pid <= 0)
        return true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        return false;
    return ::kill(-static_cast<pid_t>(m_pid), 0) != 0 && errno == ESRCH;
}

// Both waits share one deadline: with 2000 ms, if waitForFinished takes 300, polling in 10 ms
// steps gets the remaining 1700.
void DevToolsPipe::killAndWait(int ms)
{
    if (m_pid > 0) // the helpers too, even once the browser itself has ended
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    kill();
    QDeadlineTimer deadline(ms);
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(int(deadline.remainingTime()));
    while (!groupEnded() && !deadline.hasExpired())
        QThread::msleep(10);
}

// Runs only once: it drops pending replies and queued output and stops the notifiers, but leaves
// the descriptors open.
void DevToolsPipe::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_replies.clear();
    m_out.clear();
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    emit closed();
}

} // namespace zuvo
