/*
 * Reads and fills PDF forms on top of the pdf engine layer. Each call opens its own document from
 * the given bytes. read turns engine widgets into PdfFormField values; save turns the fillable
 * fields into FormFill records and returns the filled document. Engine errors and allocation
 * failures all become one runtime_error text. The overloads without a context submit the same work
 * as a job to the PdfWorker singleton, capturing the inputs by value.
 */
#include "pdfformengine.h"

#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/engineforms.h"
#include "pdf/pdfworker.h"

#include <new>
#include <stdexcept>

namespace zuvo {
namespace {

using pdf::FormWidgetKind;

constexpr const char *kCannotOpen = "Could not open the PDF";

// Only the empty password is tried: a form that needs one is not filled.
pdf::EngineDocument open(pdf::EngineContext &context, const QByteArray &bytes)
{
    // An engine error while opening and a document still locked after the empty-password open both
    // end in the same runtime_error.
    try {
        pdf::EngineDocument doc = pdf::EngineDocument::openBytes(context, bytes, QStringLiteral("form"));
        if (!doc.isLocked())
            return doc;
    } catch (const pdf::EngineError &) {
    }
    throw std::runtime_error(kCannotOpen);
}

// Engine failures after the open (a damaged page tree, an allocation the
// engine refused) fail the job the way a damaged file does.
template <class Work>
auto asOpenFailure(Work work) -> decltype(work())
{
    // Only EngineError and bad_alloc are translated; any other exception passes through unchanged.
    try {
        return work();
    } catch (const pdf::EngineError &) {
    } catch (const std::bad_alloc &) {
    }
    throw std::runtime_error(kCannotOpen);
}

// Conversion goes by enum number, so both enums must list their kinds in the same order; the
// static_assert below checks only that other matches.
PdfFormFieldType typeOf(FormWidgetKind kind) { return PdfFormFieldType(int(kind)); }
FormWidgetKind kindOf(PdfFormFieldType type) { return FormWidgetKind(int(type)); }

// Field flags that the editors follow.
constexpr int kReadOnly = 0x1;
constexpr int kMultiLine = 0x1000;
constexpr int kPassword = 0x2000;

PdfFormField toField(const pdf::FormWidget &w)
{
    PdfFormField f;
    f.page = w.page;
    f.index = w.index;
    f.type = typeOf(w.kind);
    f.fieldId = w.field;
    f.name = w.name;
    f.value = w.value;
    f.checked = w.checked;
    f.l = w.box.left();
    f.t = w.box.top();
    f.r = w.box.right();
    f.b = w.box.bottom();
    f.pw = w.pageSize.width();
    f.ph = w.pageSize.height();
    // Read-only applies to every kind, but multi-line and password are kept only for text fields.
    f.ro = w.flags & kReadOnly;
    f.ml = f.type == PdfFormFieldType::text && (w.flags & kMultiLine);
    f.pwd = f.type == PdfFormFieldType::text && (w.flags & kPassword);
    // Option labels are copied only for combo and list widgets; other kinds leave opts empty.
    if (f.type == PdfFormFieldType::combo || f.type == PdfFormFieldType::list)
        f.opts = w.options;
    return f;
}

} // namespace

static_assert(int(PdfFormFieldType::other) == int(FormWidgetKind::other));

QString toString(PdfFormFieldType type)
{
    // Indexed by the enum's number, so this table must follow PdfFormFieldType's order exactly.
    static const char *const names[] = {"text", "checkbox", "radio", "combo", "list", "other"};
    return QStringLiteral("PdfFormFieldType.") + QLatin1String(names[int(type)]);
}

QList<PdfFormField> PdfFormEngine::read(pdf::EngineContext &context, const QByteArray &bytes)
{
    const pdf::EngineDocument doc = open(context, bytes);
    QList<PdfFormField> fields;
    for (const pdf::FormWidget &w : asOpenFailure([&] { return pdf::readFormWidgets(doc); }))
        fields.append(toField(w));
    return fields;
}

QByteArray PdfFormEngine::save(pdf::EngineContext &context, const QByteArray &bytes,
                               const QList<PdfFormField> &fields)
{
    const pdf::EngineDocument doc = open(context, bytes);
    QList<pdf::FormFill> fills;
    for (const PdfFormField &f : fields)
        if (f.fillable())
            fills.append({f.page, f.index, kindOf(f.type), f.value, f.checked});
    return asOpenFailure([&] { return pdf::fillForm(doc, fills); });
}

WorkerFuture<QList<PdfFormField>> PdfFormEngine::read(const QByteArray &bytes)
{
    // bytes is captured by value, so the job holds its own copy after the caller returns.
    return pdf::PdfWorker::instance().submit(
        [bytes](pdf::EngineContext &context) { return read(context, bytes); });
}

WorkerFuture<QByteArray> PdfFormEngine::save(const QByteArray &bytes, const QList<PdfFormField> &fields)
{
    return pdf::PdfWorker::instance().submit(
        [bytes, fields](pdf::EngineContext &context) { return save(context, bytes, fields); });
}

} // namespace zuvo
