#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"

namespace zuvo {

// "/unlock": saves a copy of a password-protected PDF without its password.
// The load asks whether the file needs a password instead of counting its
// pages. The password lives only in the field, here and in the one
// unlockPdf call.
class UnlockController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool passwordProtected READ passwordProtected NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool wrongPassword READ wrongPassword NOTIFY changed)
public:
    explicit UnlockController(QObject *parent = nullptr);
    explicit UnlockController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    // The file size alone: the screen holds no page count.
    QString fileDetail() const override;
    bool passwordProtected() const { return m_protected; }
    QString password() const { return m_password; }
    // Any edit clears the wrong-password mark.
    void setPassword(const QString &password);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    bool wrongPassword() const { return m_wrongPassword; }

    // The action (also Enter in the field): nothing without a protected
    // file and a password, or while busy.
    Q_INVOKABLE void unlock() { run(); }

protected:
    QFuture<LoadProbe> probe(const PdfSource &source) override;
    void onLoaded(const LoadProbe &probe) override;
    QString loadedStatus() const override { return fileName(); }
    bool isReady() const override { return m_protected && !m_password.isEmpty(); }
    void onRunStarted() override { m_wrongPassword = false; }
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
    bool handleRunFailure(const RunInput &input, const PdfToolException &error) override;

private:
    bool m_protected = false;
    QString m_password;
    bool m_showPassword = false;
    bool m_wrongPassword = false;
};

} // namespace zuvo
