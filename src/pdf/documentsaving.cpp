#include "documentsaving.h"

#include "pdf/detail/write.h"

#include <memory>

namespace zuvo::pdf {
namespace detail {

QByteArray writeDocument(fz_context *ctx, pdf_document *doc)
{
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 0;
    options.do_compress = 1;        // our own new streams; filtered ones are copied as they are
    options.do_compress_images = 1;
    options.do_compress_fonts = 1;
    // Renumbered: a file that names object 5,000,000 would otherwise keep
    // a cross-reference table of that many entries.
    options.do_garbage = 2;
    options.do_encrypt = PDF_ENCRYPT_NONE;

    Caught caught;
    fz_buffer *buffer = nullptr;
    fz_output *out = nullptr;
    fz_var(buffer);
    fz_var(out);
    fz_try(ctx)
    {
        buffer = fz_new_buffer(ctx, 64 * 1024);
        out = fz_new_output_with_buffer(ctx, buffer);
        pdf_write_document(ctx, doc, out, &options);
        fz_close_output(ctx, out);
    }
    fz_always(ctx) { fz_drop_output(ctx, out); }
    fz_catch(ctx) { caught.record(ctx); }
    // Made after the block, so that it is never skipped by the engine's longjmp.
    auto dropBuffer = [ctx](fz_buffer *b) { fz_drop_buffer(ctx, b); };
    std::unique_ptr<fz_buffer, decltype(dropBuffer)> owned(buffer, dropBuffer);
    if (caught)
        throwCaught(caught, "write document");
    unsigned char *data = nullptr;
    const size_t length = fz_buffer_storage(ctx, buffer, &data);
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
}

} // namespace detail

QByteArray saveWithoutSecurity(const EngineDocument &document)
{
    document.impl().requireUnlocked();
    fz_context *ctx = document.impl().ctx();
    if (std::optional<QByteArray> compact = detail::writeCompact(ctx, detail::docOf(document)))
        return std::move(*compact);
    return detail::writeDocument(ctx, detail::docOf(document));
}

} // namespace zuvo::pdf
