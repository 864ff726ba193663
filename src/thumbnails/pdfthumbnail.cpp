#include "pdfthumbnail.h"

#include "logooverlay.h"
#include "thumbnailinput.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"

#include <QSizeF>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace zuvo::thumbnails {
namespace {

// One page, once: a small resource store is plenty, and it bounds what a
// hostile file can make the engine cache.
constexpr std::size_t kStoreBytes = 32u << 20;

// Cancels the render through its cookie when the deadline passes first.
// Its thread is not joined: waiting for a woken thread to be scheduled took
// milliseconds on a busy machine, a good part of a small thumbnail. The
// cookie is only touched under the lock, while the watchdog is alive.
class Watchdog {
public:
    Watchdog(pdf::RenderCookie &cookie, Deadline deadline) : m_state(std::make_shared<State>())
    {
        std::thread([state = m_state, &cookie, deadline] {
            std::unique_lock lock(state->mutex);
            if (!state->done.wait_until(lock, deadline, [&state] { return state->finished; }))
                cookie.cancel();
        }).detach();
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->finished = true;
        }
        m_state->done.notify_all();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    std::shared_ptr<State> m_state; // the thread's too: it may outlive us
};

std::string describe(const pdf::EngineError &error)
{
    switch (error.kind()) {
    case pdf::EngineError::Kind::NeedsPassword:
    case pdf::EngineError::Kind::WrongPassword:
        return "the document needs a password";
    case pdf::EngineError::Kind::OutOfMemory:
        return "out of memory";
    case pdf::EngineError::Kind::NoPages:
        return "the document has no pages";
    case pdf::EngineError::Kind::Cancelled:
        return "time limit reached";
    case pdf::EngineError::Kind::Generic:
        break;
    }
    return std::string("not a readable PDF: ") + error.what();
}

} // namespace

QSize thumbnailSize(QSizeF pageSize, int size)
{
    const double pw = pageSize.width();
    const double ph = pageSize.height();
    if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw) || !std::isfinite(ph))
        throw ThumbnailError("page 1 has no area");
    const double scale = size / std::max(pw, ph);
    return QSize(std::max(1, int(std::trunc(pw * scale + 0.5))),
                 std::max(1, int(std::trunc(ph * scale + 0.5))));
}

namespace {

// Page 1 of the document `open(context)` gives, as renderPdfThumbnail says.
template <class Open>
pdf::Bitmap renderFirstPage(const Open &open, int size, const pdf::Bitmap &logo, Deadline deadline)
{
    if (size <= 0)
        throw std::invalid_argument("renderPdfThumbnail: size must be positive");
    pdf::Bitmap image;
    try {
        pdf::EngineContext context(kStoreBytes);
        const pdf::EngineDocument document = open(context);
        if (document.isLocked())
            throw ThumbnailError("the document needs a password");
        if (document.pageCount() < 1)
            throw ThumbnailError("the document has no pages");
        const QSize pixels = thumbnailSize(document.pageSize(0), size);

        image.pixels = QByteArray(qsizetype(pixels.width()) * pixels.height() * 4, Qt::Uninitialized);
        image.width = pixels.width();
        image.height = pixels.height();
        if (std::chrono::steady_clock::now() >= deadline)
            throw ThumbnailError("time limit reached");
        pdf::RenderCookie cookie;
        {
            Watchdog watchdog(cookie, deadline);
            document.renderPage(0, image.width, image.height,
                                reinterpret_cast<unsigned char *>(image.pixels.data()), qsizetype(image.width) * 4,
                                &cookie);
        }
    } catch (const pdf::EngineError &error) {
        throw ThumbnailError(describe(error));
    } catch (const std::bad_alloc &) {
        throw ThumbnailError("out of memory");
    } catch (const std::system_error &) {
        throw ThumbnailError("cannot start the render's watchdog"); // no thread under the memory cap
    }
    // The page is opaque white underneath and the logo blend keeps it so.
    overlayLogo(image, logo);
    return image;
}

} // namespace

pdf::Bitmap renderPdfThumbnail(const QByteArray &bytes, int size, const pdf::Bitmap &logo, Deadline deadline)
{
    if (bytes.isEmpty() && size > 0)
        throw ThumbnailError("the file is empty");
    return renderFirstPage(
        [&bytes](pdf::EngineContext &context) {
            return pdf::EngineDocument::openBytes(context, bytes, QStringLiteral("thumbnail"));
        },
        size, logo, deadline);
}

pdf::Bitmap renderPdfThumbnail(const ThumbnailInput &input, int size, const pdf::Bitmap &logo,
                               Deadline deadline)
{
    return renderFirstPage(
        [&input](pdf::EngineContext &context) {
            return pdf::EngineDocument::openForFirstPage(context, input.descriptor(), input.size(),
                                                         QStringLiteral("thumbnail"));
        },
        size, logo, deadline);
}

} // namespace zuvo::thumbnails
