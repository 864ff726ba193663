/*
 * Keeps the blank-page tool's choices (where to insert, after which page, how many) and turns them
 * into one insertBlankPages call when the single-file tool runs process. Each setter stores a
 * value and emits changed only when it really changes, and a new document resets the after-page to
 * 1.
 */
#include "blankpagesstate.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/pageassembly.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

namespace {

constexpr int kMaxAmount = 10;

// Rounds to the nearest whole number, then clamps it; a non-finite value gives low, and a high
// below low counts as low. For example, 3.6 in 1..10 gives 4, 12 gives 10, and any value with
// pageCount 0 gives 1.
int rounded(double value, int low, int high)
{
    if (!std::isfinite(value))
        return low;
    return int(std::clamp(std::lround(value), long(low), long(std::max(low, high))));
}

} // namespace

BlankPagesState::BlankPagesState(QObject *parent) : BlankPagesState(makeAppToolServices(), parent) {}

BlankPagesState::BlankPagesState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString BlankPagesState::titleA() const { return L10n::instance().current().blankPagesTitleA(); }
QString BlankPagesState::titleB() const { return L10n::instance().current().blankPagesTitleB(); }
QString BlankPagesState::subtitle() const { return L10n::instance().current().blankPagesSubtitle(); }
QString BlankPagesState::actionLabel() const { return L10n::instance().current().blankPagesAction(); }

QString BlankPagesState::whereName() const
{
    switch (m_where) {
    case Where::start:
        return QStringLiteral("start");
    case Where::after:
        return QStringLiteral("after");
    case Where::end:
        // break lets a value outside the cases fall to "end", the default place.
        break;
    }
    return QStringLiteral("end");
}

void BlankPagesState::setWhere(const QString &name)
{
    if (name == QLatin1String("start"))
        setWhere(Where::start);
    else if (name == QLatin1String("end"))
        setWhere(Where::end);
    else if (name == QLatin1String("after"))
        setWhere(Where::after);
}

void BlankPagesState::setWhere(Where where)
{
    if (where == m_where)
        return;
    m_where = where;
    emit changed();
}

void BlankPagesState::setAfterPage(double page)
{
    // The range follows the current page count, so with no document loaded the value is always 1.
    const int value = rounded(page, 1, pageCount());
    if (value == m_afterPage)
        return;
    m_afterPage = value;
    emit changed();
}

void BlankPagesState::setAmount(double amount)
{
    const int value = rounded(amount, 1, kMaxAmount);
    if (value == m_amount)
        return;
    m_amount = value;
    emit changed();
}

void BlankPagesState::onLoaded()
{
    // The stored page may be beyond the new document's last page, so every load starts again at
    // page 1.
    if (m_afterPage == 1)
        return;
    m_afterPage = 1;
    emit changed();
}

QFuture<std::optional<QByteArray>> BlankPagesState::process(const PdfSource &source)
{
    const int count = pageCount();
    // The end appends after the last page. With 5 pages and afterPage 3, "after" gives 3 and
    // "start" gives 0. The clamp repeats because the count can change after the slider was set,
    // and an empty count still clamps to 1.
    int after = count;
    if (m_where == Where::start)
        after = 0;
    else if (m_where == Where::after)
        after = std::clamp(m_afterPage, 1, std::max(1, count));
    return output(insertBlankPages(source, after, m_amount));
}

} // namespace zuvo
