/*
 * Searches the document for the typed terms, records how many hits were found, then redraws only
 * the pages that need it, painting a black box over each drawn hit. The search and the stamping
 * are chained futures that unwrap flattens into one result. m_lastCount reaches the UI through
 * countText and is cleared by any later setTerms call.
 */
#include "findredactstate.h"

#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "features/pdf_tools/domain/stamping.h"

#include <QPainter>
#include <QRegularExpression>

#include <map>

namespace zuvo {

namespace {

// Pixels per point of the redrawn pages.
constexpr double kRedactScale = 2.4;
// Each box grows by this much of the page height on every side.
constexpr double kMarginOfHeight = 0.002;

} // namespace

FindRedactState::FindRedactState(QObject *parent) : FindRedactState(makeAppToolServices(), parent) {}

FindRedactState::FindRedactState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QStringList FindRedactState::searchTerms(const QString &text)
{
    // Built once for all calls. "a, b;\r\nc" splits into "a", " b", two empty pieces and "c",
    // which yields a, b, c.
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
    QStringList terms;
    for (const QString &piece : text.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            terms << trimmed;
    }
    return terms;
}

QString FindRedactState::titleA() const { return L10n::instance().current().findRedactTitleA(); }
QString FindRedactState::titleB() const { return L10n::instance().current().findRedactTitleB(); }
QString FindRedactState::subtitle() const { return L10n::instance().current().findRedactSubtitle(); }
QString FindRedactState::actionLabel() const { return L10n::instance().current().findRedactAction(); }

void FindRedactState::setTerms(const QString &terms)
{
    // Returns early only when nothing would change. Setting the same text while a count is shown
    // still clears the count and emits.
    if (terms == m_terms && !m_lastCount)
        return;
    m_terms = terms;
    m_lastCount.reset();
    emit changed();
}

QString FindRedactState::countText() const
{
    if (!m_lastCount)
        return {};
    return L10n::instance().current().findRedactCount(QString::number(*m_lastCount));
}

QFuture<std::optional<QByteArray>> FindRedactState::process(const PdfSource &source)
{
    // The terms are split now, so edits made during the search do not reach this run.
    const QStringList terms = searchTerms(m_terms);
    return onContext(this, findRedactionHits(source, terms, progressCallback()))
        .then(this,
              [this, source](const RedactionHits &found) -> QFuture<std::optional<QByteArray>> {
                  m_lastCount = found.count();
                  emit changed();
                  if (found.count() == 0) {
                      services().showNotice(L10n::instance().current().findRedactNotFound());
                      return QtFuture::makeReadyFuture(std::optional<QByteArray>());
                  }
                  std::map<int, QList<TextHit>> byPage;
                  for (const TextHit &hit : found.drawn)
                      byPage[hit.page].append(hit);
                  // Pages where a term appears only in hidden annotation or field text are
                  // included without boxes. The painter returns early on them, but they are still
                  // redrawn.
                  std::set<int> pages(found.unseenPages.begin(), found.unseenPages.end());
                  for (const auto &[page, hits] : byPage)
                      pages.insert(page);

                  StampOptions options;
                  options.pages = std::move(pages);
                  options.scale = kRedactScale;
                  // Runs on workers: it owns its copy of the boxes.
                  const StampPainter painter = [byPage](QPainter &canvas, QSizeF size, int page, int) {
                      const auto it = byPage.find(page);
                      if (it == byPage.end())
                          return;
                      // Hit edges are fractions of the page. On a page drawn 800 pixels tall, m is
                      // 1.6 pixels, added on every side of each box.
                      const double m = kMarginOfHeight * size.height();
                      for (const TextHit &hit : it->second)
                          canvas.fillRect(QRectF(QPointF(hit.left * size.width() - m, hit.top * size.height() - m),
                                                 QPointF(hit.right * size.width() + m,
                                                         hit.bottom * size.height() + m)),
                                          Qt::black);
                  };
                  return output(stampPages(source, painter, options));
              })
        .unwrap();
}

} // namespace zuvo
