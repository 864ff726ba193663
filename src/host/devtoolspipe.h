#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QSocketNotifier;

namespace zuvo {

// A Chromium process driven over its DevTools pipe: commands go to its fd 3,
// answers and events come from its fd 4, each a JSON text ended by a NUL.
// No TCP port is opened, so no other local process can drive it. Sessions of
// attached targets are addressed in flat mode (sessionId on each message).
//
// The child runs in its own process group and gets SIGKILL when we die;
// kill() ends the whole group. Interface thread.
class DevToolsPipe : public QObject {
    Q_OBJECT
public:
    // The result object, or a non-empty error message.
    using Reply = std::function<void(const QJsonObject &result, const QString &error)>;

    explicit DevToolsPipe(QObject *parent = nullptr);
    ~DevToolsPipe() override; // kills a running child

    // Starts `program` (never through a shell) with the pipe; false when it
    // could not be started.
    bool start(const QString &program, const QStringList &arguments);
    bool isRunning() const;

    // Sends a command (to the browser when sessionId is empty); `reply` runs
    // once with its answer, unless the pipe closes first.
    void send(const QString &method, const QJsonObject &params = {}, const QString &sessionId = {},
              Reply reply = {});

    // SIGKILL to the child's process group; closed() follows.
    void kill();
    // True once no process of the child's group is left (helpers included),
    // or when none was started.
    bool groupEnded() const;
    // kill(), then blocks until the group has ended or `ms` have passed;
    // for when no event loop will run any more (the application ending).
    void killAndWait(int ms);

    // Why the child ended, as it said so itself: the last line it wrote to
    // stderr that Chromium marks ERROR or FATAL, else its last line there;
    // empty when it wrote none.
    QString errorLine();

    // A message larger than this closes the pipe (the child is killed).
    static constexpr qsizetype maxMessageBytes = 512 * 1024 * 1024;

signals:
    void event(const QString &method, const QJsonObject &params, const QString &sessionId);
    // The child ended or the pipe broke; emitted once. Pending replies are dropped.
    void closed();

private:
    void readAvailable();
    void readErrors();
    void writePending();
    void dispatch(const QByteArray &message);
    void close();

    QProcess *m_process = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_errorNotifier = nullptr;
    int m_readFd = -1;  // answers from the child's fd 4
    int m_writeFd = -1; // commands to the child's fd 3
    int m_errorFd = -1; // the child's stderr
    qint64 m_pid = 0;
    QByteArray m_in;
    QByteArray m_out;
    QByteArray m_errorTail; // the end of the child's stderr
    int m_nextId = 0;
    QHash<int, Reply> m_replies;
    bool m_closed = false;
};

} // namespace zuvo
