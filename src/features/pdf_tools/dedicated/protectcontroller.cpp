/*
 * Takes a password twice plus a resolution choice, and decides readiness and the error line from
 * them. It then runs the protection on a worker, whose result becomes one named output. The
 * setters refuse changes while a run is busy, except the show-password toggle.
 */
#include "protectcontroller.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/protection.h"

namespace zuvo {

ProtectController::ProtectController(QObject *parent) : ProtectController(makeAppToolServices(), parent) {}

ProtectController::ProtectController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

void ProtectController::setPassword(const QString &password)
{
    if (busy() || password == m_password)
        return;
    m_password = password;
    emit changed();
}

void ProtectController::setRepeatedPassword(const QString &repeated)
{
    if (busy() || repeated == m_repeated)
        return;
    m_repeated = repeated;
    emit changed();
}

void ProtectController::setShowPassword(bool show) // also while busy
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit changed();
}

void ProtectController::setHighResolution(bool high)
{
    if (busy() || high == m_highResolution)
        return;
    m_highResolution = high;
    emit changed();
}

// Length in UTF-16 units, nothing trimmed; case and spaces count.
bool ProtectController::isReady() const
{
    // For example, "abcd" in both fields is ready, "abc" is not, and "abcd" against "abcd " is
    // not.
    return m_password.size() >= kMinimumLength && m_repeated == m_password;
}

QString ProtectController::error() const
{
    // An empty field shows no error. Shortness is reported before any mismatch, and a mismatch
    // only once something is repeated, so "abcd" with an empty repeat shows nothing yet is still
    // not ready.
    if (m_password.isEmpty())
        return {};
    const AppLocalizations &t = L10n::instance().current();
    if (m_password.size() < kMinimumLength)
        return t.protectTooShort();
    if (!m_repeated.isEmpty() && m_repeated != m_password)
        return t.protectMismatch();
    return {};
}

QFuture<QList<NamedBytes>> ProtectController::operate(const RunInput &input)
{
    const QString name = outputName(input, QStringLiteral("_protegido"));
    // No context: the save dialog still opens when the user has left.
    QObject *app = QCoreApplication::instance();
    // Progress goes to progressCallback, and the picture scale is 2.08 or 3 pixels per point
    // depending on the high-resolution flag. The worker's bytes become a single output named from
    // the source.
    return onContext(app, protect(input.source, m_password, progressCallback(), renderScale(m_highResolution)))
        .then(app, [name](const QByteArray &bytes) { return QList<NamedBytes>{NamedBytes{name, bytes}}; });
}

WorkerFuture<QByteArray> ProtectController::protect(const PdfSource &source, const QString &password,
                                               std::function<void(int, int)> onProgress, double scale)
{
    return protectPdf(source, password, std::move(onProgress), scale);
}

QString ProtectController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    return messages.protectSaved();
}

} // namespace zuvo
