/*
 * Turns the mode and the typed range text into groups of 1-based pages, then writes one PDF per
 * group into a private temporary folder as each one is made. parsedRanges is the single parse
 * behind readiness, the error line, the output count and produce. produce then names the files,
 * records their count for savedMessage and returns the folder along with them.
 */
#include "splitcontroller.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/tooloutputname.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

SplitController::SplitController(QObject *parent) : SplitController(makeAppToolServices(), parent) {}

SplitController::SplitController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

void SplitController::setMode(Mode mode)
{
    if (busy() || mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

void SplitController::setRangeText(const QString &text)
{
    if (busy() || text == m_rangeText)
        return;
    m_rangeText = text;
    emit changed();
}

std::optional<QList<PageRange>> SplitController::parsedRanges() const
{
    // With nothing loaded no text is valid, so rangeError reports any typed text in that state.
    if (pageCount() == 0)
        return std::nullopt;
    try {
        return parsePageRanges(m_rangeText, pageCount());
    } catch (const PageRangeFormatError &) {
        return std::nullopt;
    }
}

QString SplitController::rangeHint() const
{
    const AppLocalizations &t = L10n::instance().current();
    switch (m_mode) {
    case Mode::Ranges:
        return t.splitRangesHint();
    case Mode::Extract:
        return t.splitExtractHint();
    case Mode::Each:
        break;
    }
    return {};
}

QString SplitController::rangeError() const
{
    // Blank text shows no error line, even though a typed mode is not ready with it.
    if (m_rangeText.trimmed().isEmpty() || parsedRanges())
        return {};
    return L10n::instance().current().splitInvalid(QString::number(pageCount()));
}

int SplitController::outputCount() const
{
    switch (m_mode) {
    case Mode::Each:
        return pageCount();
    case Mode::Extract:
        // Extract always makes one file, even before its ranges parse.
        return 1;
    case Mode::Ranges:
        break;
    }
    const std::optional<QList<PageRange>> ranges = parsedRanges();
    return ranges ? int(ranges->size()) : 0;
}

QString SplitController::actionLabel() const
{
    const AppLocalizations &t = L10n::instance().current();
    switch (m_mode) {
    case Mode::Each:
        return t.splitEachAction(QString::number(pageCount()));
    case Mode::Extract:
        return t.splitExtractAction();
    case Mode::Ranges:
        break;
    }
    return t.splitCreate(outputCount());
}

QFuture<RunOutputs> SplitController::produce(const RunInput &input)
{
    QList<QList<int>> groups;
    QStringList names;
    const QString &name = input.source.name;
    if (m_mode == Mode::Each) {
        for (int page = 1; page <= input.pageCount; ++page) {
            groups << QList<int>{page};
            // Each file is named with its page number: page 3 gets the suffix _p3.
            names << toolOutputName(name, QStringLiteral("_p%1").arg(page));
        }
    } else {
        // value() relies on isReady having held for the typed modes before the run.
        const QList<PageRange> ranges = parsedRanges().value(); // ready: they parse
        QList<int> all;
        for (const PageRange &range : ranges) {
            QList<int> pages;
            for (int page = range.start; page <= range.end; ++page)
                pages << page;
            // Extract keeps the typed order and every repeat: if the ranges come back as 5-6 and
            // 1, the one file has pages 5, 6, 1.
            all << pages;
            if (m_mode == Mode::Ranges) {
                groups << pages;
                names << toolOutputName(name, QLatin1Char('_') + range.label());
            }
        }
        if (m_mode == Mode::Extract) {
            groups << all;
            names << toolOutputName(name, QStringLiteral("_extracto"));
        }
    }

    auto folder = std::make_shared<QTemporaryDir>(); // 0700, removed with the last reference
    if (!folder->isValid())
        throw FileSaveError("Cannot make a private folder: " + folder->errorString().toStdString());
    RunOutputs outputs{{}, {}, folder};
    QStringList paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Disk files are numbered 1.pdf, 2.pdf and so on in group order, and the write callback's
        // index i picks the same path.
        paths << folder->filePath(QStringLiteral("%1.pdf").arg(i + 1)); // names may repeat
        outputs.files << NamedFile{names.at(i), paths.last()};
    }
    // Taken now so that savedMessage reports this run's count.
    m_runOutputs = int(outputs.files.size());
    // No context: the save dialog still opens when the user has left.
    QObject *app = QCoreApplication::instance();
    return onContext(app, extractPageGroups(input.source, groups,
                                            [paths](qsizetype i, const QByteArray &document) {
                                                writeFileAtomically(paths.at(i), document);
                                            }))
        .then(app, [outputs] { return outputs; });
}

QString SplitController::savedMessage(const AppLocalizations &t, const QList<NamedBytes> &) const
{
    return t.splitSaved(m_runOutputs);
}

} // namespace zuvo
