/*
 * Drives the three first-run pages. The strip reports settled pages through settle(), while next()
 * and previous() only ask it to move through goRequested, so the index changes once the strip
 * settles. finish() raises done at most once. pages() builds its localized maps on each read, and
 * pagesChanged follows the language.
 */
#include "onboardingcontroller.h"

#include "l10n/applocalizations.h"

#include <QVariantMap>

#include <algorithm>

namespace zuvo {

OnboardingController::OnboardingController(QObject *parent) : QObject(parent)
{
    connect(&L10n::instance(), &L10n::changed, this, &OnboardingController::pagesChanged);
}

QVariantList OnboardingController::pages() const
{
    const AppLocalizations &m = L10n::instance().current();
    auto page = [](const QString &title, const QString &body) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    };
    return {page(m.onboardingWelcomeTitle(), m.onboardingWelcomeText()),
            page(m.onboardingToolsTitle(), m.onboardingToolsText()),
            page(m.onboardingPrivateTitle(), m.onboardingPrivateText())};
}

void OnboardingController::settle(int index)
{
    // Out-of-range reports are clamped, so 5 becomes 2 and -1 becomes 0; an unchanged index emits
    // nothing.
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_index)
        return;
    m_index = index;
    emit indexChanged();
}

void OnboardingController::next()
{
    if (onLastPage())
        finish();
    else
        emit goRequested(m_index + 1);
}

void OnboardingController::previous()
{
    if (m_index > 0)
        emit goRequested(m_index - 1);
}

void OnboardingController::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit done();
}

} // namespace zuvo
