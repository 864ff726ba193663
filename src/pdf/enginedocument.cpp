#include "enginedocument.h"

#include "pdf/detail/fz.h"
#include "pdf/detail/tilelimit.h"
#include "enginethreadguard.h"
#include "pdfpassword.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <optional>

namespace zuvo::pdf {
namespace detail {
std::atomic<int> g_liveDocuments{0};
}
using detail::g_liveDocuments;
namespace {
std::atomic<int> g_openedDocuments{0};
}

RenderCookie::RenderCookie() : m_impl(std::make_unique<Impl>()) {}
RenderCookie::~RenderCookie() = default;

void RenderCookie::cancel()
{
    std::atomic_ref<int>(m_impl->cookie.abort).store(1, std::memory_order_relaxed);
}

bool RenderCookie::isCancelled() const
{
    return std::atomic_ref<int>(m_impl->cookie.abort).load(std::memory_order_relaxed) != 0;
}

namespace {

// The engine blends pattern tiles (and scaled images) with rounding that
// leaves pixels of a page drawn on opaque white at alpha 254. A page is
// opaque: what a pixel lacks of full cover is the white beneath it, added to
// its premultiplied colour. Otherwise a thumbnail shows through where it is
// drawn and a page saved as PNG keeps an alpha channel.
void composeOntoWhite(unsigned char *dest, int width, int height, qsizetype stride)
{
    for (int y = 0; y < height; ++y) {
        unsigned char *pixel = dest + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const int missing = 255 - pixel[3];
            if (missing == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(std::min(255, pixel[c] + missing));
            pixel[3] = 255;
        }
    }
}

// A password as bytes for each kind of security handler.
struct PasswordInput {
    QByteArray legacy; // revisions 2-4: the stored bytes themselves
    QByteArray modern; // revisions 5-6: UTF-8, which the engine prepares itself
};

PasswordInput fromText(const QString &password)
{
    return {standardPasswordBytes(password), password.toUtf8()};
}

// Up to revision 4 the engine maps the text it is given to PDFDocEncoding
// and drops what it cannot map (a Cyrillic password became the empty one).
// The text whose PDFDocEncoding is exactly `bytes` gets them through; none
// when a byte has no character of its own there.
std::optional<QByteArray> spelledForEngine(const QByteArray &bytes)
{
    QString text;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const char16_t ch = fz_unicode_from_pdf_doc_encoding[code];
        if (ch == 0)
            return std::nullopt;
        for (int k = 0; k < code; ++k)
            if (fz_unicode_from_pdf_doc_encoding[k] == ch)
                return std::nullopt; // an earlier code would win
        text.append(QChar(ch));
    }
    return text.toUtf8();
}


// Counts the pages the tree really holds, the way the engine finds them
// (a kid that is not a /Pages node is a page), stopping at `limit`. A loop
// or a branch deeper than kMaxTreeDepth is not followed. Engine style: may
// throw inside an fz block.
int countTreePages(fz_context *ctx, pdf_obj *root, int limit)
{
    struct Level {
        pdf_obj *node;
        int number; // object number, 0 for a direct object
        int next;
    };
    Level stack[kMaxTreeDepth];
    int depth = 0;
    stack[0] = {root, pdf_to_num(ctx, root), 0};
    int count = 0;
    while (depth >= 0 && count < limit) {
        Level &top = stack[depth];
        pdf_obj *kids = pdf_dict_get(ctx, top.node, PDF_NAME(Kids));
        if (top.next >= pdf_array_len(ctx, kids)) {
            --depth;
            continue;
        }
        pdf_obj *kid = pdf_array_get(ctx, kids, top.next++);
        pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        const bool isNode = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                 : pdf_dict_get(ctx, kid, PDF_NAME(Kids))
                                       && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
        if (!isNode) {
            ++count;
            continue;
        }
        const int number = pdf_to_num(ctx, kid);
        bool loops = false;
        for (int i = 0; i <= depth && number > 0; ++i)
            loops = loops || stack[i].number == number;
        if (loops || depth + 1 >= kMaxTreeDepth)
            continue;
        stack[++depth] = {kid, number, 0};
    }
    return count;
}

// The page count the file states is believed only as far as its page tree
// holds pages: a few hundred bytes may claim two billion, which callers
// would allocate for and loop over. A larger claim is lowered to the pages
// found, in the open document only, so that every later count agrees.
// With `later`, a claim the file could hold waits for checkPageCount(): no
// more pages than it has objects, nor than one a kMinBytesPerPage bytes.
// Returns whether the count was lowered.
constexpr qint64 kMinBytesPerPage = 16;

bool boundPageCount(EngineDocument::Impl &impl, PageCountCheck check, qint64 fileSize)
{
    fz_context *ctx = impl.ctx();
    detail::Caught caught;
    int lowered = 0;
    int deferred = 0;
    fz_var(lowered);
    fz_var(deferred);
    fz_try(ctx)
    {
        pdf_obj *pages = pdf_dict_getp(ctx, pdf_trailer(ctx, impl.doc), "Root/Pages");
        const int stated = pdf_count_pages(ctx, impl.doc);
        if (check == PageCountCheck::later && stated <= pdf_xref_len(ctx, impl.doc)
            && stated <= fileSize / kMinBytesPerPage) {
            deferred = 1;
        } else if (pages && stated > 0) {
            const int found = countTreePages(ctx, pages, stated);
            if (found < stated) {
                pdf_dict_put_int(ctx, pages, PDF_NAME(Count), found);
                lowered = 1;
            }
        }
    }
    fz_catch(ctx) { caught.record(ctx); }
    // A tree that cannot even be walked fails later, page by page, as before.
    if (caught && caught.code == FZ_ERROR_MEMORY)
        detail::throwCaught(caught, "count pages");
    impl.countChecked = !deferred;
    return lowered;
}

// Tries the password once and classifies the result. Authentication is never
// repeated on one document: a failed try after a success clobbers its key.
std::unique_ptr<EngineDocument::Impl> finishOpen(std::unique_ptr<EngineDocument::Impl> impl,
                                                 const std::optional<PasswordInput> &password,
                                                 PageCountCheck check = PageCountCheck::atOpen,
                                                 qint64 fileSize = 0)
{
    fz_context *ctx = impl->ctx();
    detail::Caught caught;
    int needs = 0;
    int authenticated = 0;
    const QByteArray modern = password ? password->modern : QByteArray();
    const std::optional<QByteArray> legacy = password ? spelledForEngine(password->legacy) : std::nullopt;
    fz_var(needs);
    fz_var(authenticated);
    fz_try(ctx)
    {
        needs = pdf_needs_password(ctx, impl->doc);
        if (needs && password) {
            const bool legacyRevision = impl->doc->crypt && pdf_crypt_revision(ctx, impl->doc->crypt) <= 4;
            if (!legacyRevision)
                authenticated = pdf_authenticate_password(ctx, impl->doc, modern.constData());
            else if (legacy)
                authenticated = pdf_authenticate_password(ctx, impl->doc, legacy->constData());
        }
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "authenticate");
    if (needs && password && !authenticated)
        throw EngineError(EngineError::Kind::WrongPassword, "wrong password");
    impl->locked = needs && !authenticated;
    if (!impl->locked)
        boundPageCount(*impl, check, fileSize);
    return impl;
}

} // namespace

namespace {

// What opening a file may allocate: a fixed allowance plus a multiple of its
// size. A few KB that name object 5,000,000 would make the engine build a
// cross-reference table of hundreds of MB while repairing them.
std::size_t openBudget(qint64 fileSize)
{
    return (std::size_t(64) << 20) + std::size_t(std::max<qint64>(fileSize, 0)) * 32;
}

// Opens the bytes without authenticating; the caller finishes the open.
std::unique_ptr<EngineDocument::Impl> openMemory(EngineContext &context, const QByteArray &bytes,
                                                 const QString &sourceName)
{
    requireEngineThread("open");
    auto impl = std::make_unique<EngineDocument::Impl>();
    impl->context = &context;
    impl->bytes = bytes;
    impl->sourceName = sourceName;
    fz_context *ctx = impl->ctx();

    detail::Caught caught;
    fz_buffer *buffer = nullptr;
    fz_stream *stream = nullptr;
    pdf_document *doc = nullptr;
    const auto *data = reinterpret_cast<const unsigned char *>(impl->bytes.constData());
    const auto size = static_cast<size_t>(impl->bytes.size());
    const detail::MemoryBudget budget(context.impl(), openBudget(impl->bytes.size()));
    fz_var(buffer);
    fz_var(stream);
    fz_var(doc);
    fz_var(data);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_shared_data(ctx, data, size);
        stream = fz_open_buffer(ctx, buffer);
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream); // the document keeps its own reference
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "open");

    impl->doc = doc;
    ++g_liveDocuments;
    ++g_openedDocuments;
    return impl;
}

} // namespace

EngineDocument EngineDocument::openBytes(EngineContext &context, const QByteArray &bytes,
                                         const QString &sourceName,
                                         const std::optional<QString> &password, PageCountCheck check)
{
    auto impl = openMemory(context, bytes, sourceName);
    return EngineDocument(finishOpen(std::move(impl), password ? std::optional(fromText(*password))
                                                               : std::nullopt,
                                     check, bytes.size()));
}

EngineDocument EngineDocument::openBytesWithPasswordBytes(EngineContext &context,
                                                          const QByteArray &bytes,
                                                          const QString &sourceName,
                                                          const QByteArray &passwordBytes)
{
    auto impl = openMemory(context, bytes, sourceName);
    return EngineDocument(finishOpen(std::move(impl), PasswordInput{passwordBytes, passwordBytes}));
}

EngineDocument EngineDocument::openFile(EngineContext &context, const QString &path,
                                        const std::optional<QString> &password, PageCountCheck check)
{
    requireEngineThread("open file");
    auto impl = std::make_unique<Impl>();
    impl->context = &context;
    impl->sourceName = path;
    fz_context *ctx = impl->ctx();

    const QByteArray fileName = QFile::encodeName(path);
    const qint64 fileSize = QFileInfo(path).size();
    const detail::MemoryBudget budget(context.impl(), openBudget(fileSize));
    detail::Caught caught;
    fz_stream *stream = nullptr;
    pdf_document *doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        stream = fz_open_file(ctx, fileName.constData());
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx) { fz_drop_stream(ctx, stream); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "open file");

    impl->doc = doc;
    ++g_liveDocuments;
    ++g_openedDocuments;
    return EngineDocument(finishOpen(std::move(impl), password ? std::optional(fromText(*password))
                                                               : std::nullopt,
                                     check, fileSize));
}

namespace {

// A stream over the first `size` bytes of a borrowed descriptor, read with
// pread so the file's own offset is never touched. Engine callbacks: they
// throw with fz_throw.
struct DescriptorStream {
    int fd;
    int64_t size;
    unsigned char buffer[16 * 1024];
};

int nextFromDescriptor(fz_context *ctx, fz_stream *stm, size_t)
{
    auto *state = static_cast<DescriptorStream *>(stm->state);
    const int64_t left = std::max<int64_t>(0, state->size - stm->pos);
    const size_t wanted = size_t(std::min<int64_t>(left, int64_t(sizeof state->buffer)));
    ssize_t got = 0;
    if (wanted > 0) {
        do
            got = ::pread(state->fd, state->buffer, wanted, off_t(stm->pos));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    }
    stm->rp = state->buffer;
    stm->wp = state->buffer + got;
    stm->pos += got;
    if (got == 0)
        return EOF;
    return *stm->rp++;
}

void seekInDescriptor(fz_context *, fz_stream *stm, int64_t offset, int whence)
{
    // fz_seek turns SEEK_CUR into SEEK_SET before it calls us.
    auto *state = static_cast<DescriptorStream *>(stm->state);
    const int64_t target = whence == SEEK_END ? state->size + offset : offset;
    stm->pos = std::clamp<int64_t>(target, 0, state->size);
    stm->rp = state->buffer;
    stm->wp = state->buffer;
}

void dropDescriptorStream(fz_context *ctx, void *state) { fz_free(ctx, state); }

} // namespace

EngineDocument EngineDocument::openForFirstPage(EngineContext &context, int fd, qint64 size,
                                                const QString &sourceName)
{
    requireEngineThread("open file");
    auto impl = std::make_unique<Impl>();
    impl->context = &context;
    impl->sourceName = sourceName;
    fz_context *ctx = impl->ctx();

    const detail::MemoryBudget budget(context.impl(), openBudget(size));
    detail::Caught caught;
    DescriptorStream *state = nullptr;
    fz_stream *stream = nullptr;
    pdf_document *doc = nullptr;
    fz_var(state);
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        state = fz_malloc_struct(ctx, DescriptorStream);
        state->fd = fd;
        state->size = std::max<int64_t>(size, 0);
        DescriptorStream *owned = state;
        state = nullptr; // the stream frees it from here on, even when fz_new_stream fails
        stream = fz_new_stream(ctx, owned, nextFromDescriptor, dropDescriptorStream);
        stream->seek = seekInDescriptor;
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx) { fz_drop_stream(ctx, stream); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "open file");

    impl->doc = doc;
    ++g_liveDocuments;
    ++g_openedDocuments;
    return EngineDocument(finishOpen(std::move(impl), std::nullopt, PageCountCheck::later, size));
}

EngineDocument::EngineDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
EngineDocument::EngineDocument(EngineDocument &&other) noexcept = default;
EngineDocument &EngineDocument::operator=(EngineDocument &&other) noexcept = default;
EngineDocument::~EngineDocument() = default;

const QString &EngineDocument::sourceName() const { return m_impl->sourceName; }

bool EngineDocument::isLocked() const { return m_impl->locked; }

int EngineDocument::liveCount() { return g_liveDocuments.load(); }
int EngineDocument::openedCount() { return g_openedDocuments.load(); }

int EngineDocument::pageCount() const
{
    m_impl->requireUnlocked();
    fz_context *ctx = m_impl->ctx();
    detail::Caught caught;
    int count = 0;
    fz_try(ctx) { count = pdf_count_pages(ctx, m_impl->doc); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "count pages");
    return count;
}

bool EngineDocument::checkPageCount()
{
    requireEngineThread("count pages");
    m_impl->requireUnlocked();
    if (m_impl->countChecked)
        return false;
    return boundPageCount(*m_impl, PageCountCheck::atOpen, 0);
}

bool EngineDocument::isPageCountChecked() const { return m_impl->countChecked; }

QSizeF EngineDocument::pageSize(int index) const
{
    m_impl->requireUnlocked();
    fz_context *ctx = m_impl->ctx();
    detail::Caught caught;
    fz_page *page = nullptr;
    fz_rect bounds = fz_empty_rect;
    fz_var(page);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_impl->doc->super, index);
        bounds = fz_bound_page(ctx, page);
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "page size");
    return QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
}

void EngineDocument::renderPage(int index, int width, int height, unsigned char *dest,
                                qsizetype stride, RenderCookie *cookie, bool withAnnotations) const
{
    requireEngineThread("render");
    m_impl->requireUnlocked();
    if (width <= 0 || height <= 0 || stride < qsizetype(width) * 4 || !dest)
        throw std::invalid_argument("renderPage: bad target");
    fz_context *ctx = m_impl->ctx();
    // Every render has a cookie, so that what the engine checks can stop it.
    RenderCookie own;
    fz_cookie *fzCookie = cookie ? &cookie->impl().cookie : &own.impl().cookie;
    detail::Caught caught;
    fz_page *page = nullptr;
    fz_pixmap *pixmap = nullptr;
    fz_device *draw = nullptr;
    fz_device *device = nullptr;
    int refused = 0;
    fz_var(page);
    fz_var(pixmap);
    fz_var(draw);
    fz_var(device);
    fz_var(refused);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_impl->doc->super, index);
        const fz_rect b = fz_bound_page(ctx, page);
        const float pw = b.x1 - b.x0;
        const float ph = b.y1 - b.y0;
        if (pw <= 0 || ph <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "empty page box");
        const fz_matrix ctm = fz_concat(fz_translate(-b.x0, -b.y0),
                                        fz_scale(float(width) / pw, float(height) / ph));
        // Draw straight into the caller's memory: no copy out of the engine.
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1,
                                         int(stride), dest);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        draw = fz_new_draw_device(ctx, fz_identity, pixmap);
        device = detail::newTileLimitDevice(ctx, draw, fz_make_rect(0, 0, float(width), float(height)),
                                            fzCookie);
        if (withAnnotations)
            fz_run_page(ctx, page, device, ctm, fzCookie);
        else
            fz_run_page_contents(ctx, page, device, ctm, fzCookie);
        refused = detail::tileLimitReached(device);
        fz_close_device(ctx, device);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { caught.record(ctx); }
    // A render stopped through its cookie may end in any engine error (an
    // aborted device leaves items on its stack): it is a cancel all the same.
    if (cookie && cookie->isCancelled())
        throw EngineError(EngineError::Kind::Cancelled, "render cancelled");
    if (caught)
        detail::throwCaught(caught, "render");
    if (refused)
        throw EngineError(EngineError::Kind::Generic, "page needs too many pattern tiles");
    composeOntoWhite(dest, width, height, stride);
}

} // namespace zuvo::pdf
