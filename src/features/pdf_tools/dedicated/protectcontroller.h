#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"

namespace zuvo {

// "/protect": a copy whose pages are pictures, encrypted under a password.
// The password lives only in the fields, here and in the one protectPdf
// call: never logged, stored or put into a message.
class ProtectController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString repeatedPassword READ repeatedPassword WRITE setRepeatedPassword NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool highResolution READ highResolution WRITE setHighResolution NOTIFY changed)
    // The line under the repeated field: too short, or not matching; else empty.
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    static constexpr int kMinimumLength = 4;

    explicit ProtectController(QObject *parent = nullptr);
    explicit ProtectController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    // Pixels per point of the page pictures: about 150 dpi, or 216 dpi.
    static double renderScale(bool highResolution) { return highResolution ? 3.0 : 2.08; }

    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString repeatedPassword() const { return m_repeated; }
    void setRepeatedPassword(const QString &repeated);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    bool highResolution() const { return m_highResolution; }
    void setHighResolution(bool high);
    QString error() const;

protected:
    QString loadedStatus() const override { return fileName(); }
    bool isReady() const override;
    bool showsProgress() const override { return true; }
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
    // protectPdf on a worker; tests put a controllable step in its place.
    virtual WorkerFuture<QByteArray> protect(const PdfSource &source, const QString &password,
                                        std::function<void(int, int)> onProgress, double scale);

private:
    QString m_password;
    QString m_repeated;
    bool m_showPassword = false;
    bool m_highResolution = false;
};

} // namespace zuvo
