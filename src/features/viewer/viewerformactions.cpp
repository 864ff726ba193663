#include "viewercontroller.h"

#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"

#include <QFileInfo>
#include <QQmlEngine>

// Reading the form of the document shown and saving a filled copy of it.

namespace zuvo {
namespace {

// "Form.pdf" -> "Form (filled).pdf"
QString filledCopyName(const QString &displayName)
{
    return QFileInfo(displayName).completeBaseName() + L10n::instance().formFilledSuffix() + QStringLiteral(".pdf");
}

} // namespace

void ViewerController::loadForm()
{
    using Read = std::pair<QByteArray, QList<PdfFormField>>;
    const int read = ++m_formRead;
    // The bytes are kept with the session: the filled copy is made from what
    // the fields were read from, whatever happens to the file meanwhile.
    auto readFields = [this](const QByteArray &data) {
        return onContext(this, m_services->readFormFields(data)).then(this, [data](const QList<PdfFormField> &fields) {
            return Read(data, fields);
        });
    };
    QFuture<Read> fields = m_args.bytes() ? readFields(*m_args.bytes())
                                          : readBytes().then(this, readFields).unwrap();
    onContext(this, fields)
        .then(this,
              [this, read](const Read &result) {
                  // A document switched away from, or read again since: not ours any more.
                  if (read != m_formRead)
                      return;
                  auto session = std::make_unique<FormSession>(result.second, result.first);
                  if (session->hasFillable())
                      setForm(std::move(session));
              })
        .onFailed(this, [] {}); // no fields to fill, no notice
}

void ViewerController::setForm(std::unique_ptr<FormSession> form)
{
    if (!form && !m_form)
        return;
    if (form)
        QQmlEngine::setObjectOwnership(form.get(), QQmlEngine::CppOwnership);
    std::unique_ptr<FormSession> old = std::exchange(m_form, std::move(form));
    m_hasForm = m_form != nullptr;
    emit hasFormChanged();
    // Editors bound to the old session go with the next frame, not under it.
    if (old)
        old.release()->deleteLater();
}

void ViewerController::saveFilledForm()
{
    if (!m_form)
        return;
    guarded([this]() -> QFuture<void> {
        QPointer<FormSession> session = m_form.get();
        session->commit();
        const QString name = filledCopyName(m_args.name());
        return onContext(this, m_services->fillForm(session->bytes(), session->fields()))
            .then(this, [this, name](const QByteArray &filled) {
                return onContext(this, m_services->saveFiles({NamedBytes{name, filled}}));
            })
            .unwrap()
            .then(this, [this, session](const SaveOutcome &outcome) {
                if (outcome.count <= 0)
                    return; // cancelled: the input stays unsaved
                if (session)
                    session->setDirty(false);
                m_services->showSaved(m_view, describeSave(L10n::instance().current(), outcome,
                                                           L10n::instance().fileSaved()));
            });
    });
}

} // namespace zuvo
