/*
 * Loads a PDF, asks a worker whether it is password protected, and unlocks it with the typed
 * password into one named output. A wrong password is not reported as a run failure:
 * handleRunFailure turns it into a flag, and setPassword clears that flag on the next edit.
 */
#include "unlockcontroller.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "features/pdf_tools/domain/unlocking.h"

namespace zuvo {

UnlockController::UnlockController(QObject *parent) : UnlockController(makeAppToolServices(), parent) {}

UnlockController::UnlockController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

QString UnlockController::fileDetail() const { return loaded() ? formatBytes(bytes().size()) : QString(); }

void UnlockController::setPassword(const QString &password)
{
    // While the wrong-password flag is up, even the same text gets through, which clears the flag
    // and removes the error line.
    if (busy() || (password == m_password && !m_wrongPassword))
        return;
    m_password = password;
    m_wrongPassword = false;
    emit changed();
}

void UnlockController::setShowPassword(bool show)
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit changed();
}

QFuture<LoadProbe> UnlockController::probe(const PdfSource &source)
{
    QObject *app = QCoreApplication::instance();
    // Only the protected flag is filled in; the other field is left at zero.
    return onContext(app, isPasswordProtected(source)).then(app, [](bool locked) { return LoadProbe{0, locked}; });
}

void UnlockController::onLoaded(const LoadProbe &probe)
{
    m_protected = probe.passwordProtected;
    m_wrongPassword = false;
    m_password.clear();
    // An unprotected file stays loaded; the user is only told that it has no password.
    if (!m_protected)
        snack(L10n::instance().current().unlockNoPassword());
}

QFuture<QList<NamedBytes>> UnlockController::operate(const RunInput &input)
{
    const QString name = outputName(input, QStringLiteral("_sin_contrasena"));
    // No context: the save dialog still opens when the user has left.
    QObject *app = QCoreApplication::instance();
    return onContext(app, unlockPdf(input.source, m_password)).then(app, [name](const QByteArray &bytes) {
        return QList<NamedBytes>{NamedBytes{name, bytes}};
    });
}

QString UnlockController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    return messages.unlockSaved();
}

bool UnlockController::handleRunFailure(const RunInput &input, const PdfToolException &error)
{
    // Only a password failure is handled here; returning false leaves every other failure to the
    // caller.
    if (error.failure() != PdfToolFailure::protectedByPassword)
        return false;
    if (input.loadNumber == loadedNumber()) { // else the answer is about a file no longer shown
        m_wrongPassword = true;
        emit changed();
    }
    return true;
}

} // namespace zuvo
