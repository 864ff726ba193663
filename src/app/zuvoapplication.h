#pragma once

#include <QApplication>

namespace zuvo {

// The application object. An exception that leaves an event handler, a
// queued call or a timer goes to reportUncaughtError and counts as handled:
// the app goes on. (An exception must not leave a Q_INVOKABLE called from
// QML: it unwinds through the QML engine, which does not survive it, so
// invokables catch their own failures and report them themselves.)
class ZuvoApplication : public QApplication {
    Q_OBJECT
public:
    ZuvoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zuvo
