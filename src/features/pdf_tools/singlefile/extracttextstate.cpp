/*
 * Reads the whole document's text and turns it into UTF-8 bytes. When the document yields no text
 * at all, it shows a notice and produces no output.
 */
#include "extracttextstate.h"

#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "features/pdf_tools/domain/pagetext.h"

namespace zuvo {

ExtractTextState::ExtractTextState(QObject *parent) : ExtractTextState(makeAppToolServices(), parent) {}

ExtractTextState::ExtractTextState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString ExtractTextState::titleA() const { return L10n::instance().current().extractTextTitleA(); }
QString ExtractTextState::titleB() const { return L10n::instance().current().extractTextTitleB(); }
QString ExtractTextState::subtitle() const { return L10n::instance().current().extractTextSubtitle(); }
QString ExtractTextState::actionLabel() const { return L10n::instance().current().extractTextAction(); }

QString ExtractTextState::outputFileName(const QString &fileName) const
{
    // Starts from the name built with no suffix and swaps its last four characters, so
    // "report.pdf" becomes "report.txt".
    QString name = outputName(fileName, {});
    name.chop(4); // ".pdf"
    return name + QStringLiteral(".txt");
}

QFuture<std::optional<QByteArray>> ExtractTextState::process(const PdfSource &source)
{
    // The continuation runs in this object's context, and services() is used there to show the
    // notice.
    return onContext(this, readAllText(source, progressCallback()))
        .then(this, [this](const QString &text) -> std::optional<QByteArray> {
            if (text.isEmpty()) { // a scan: only recognition can give it text
                services().showNotice(L10n::instance().current().extractTextNoText());
                return std::nullopt;
            }
            return text.toUtf8(); // no byte-order mark
        });
}

} // namespace zuvo
