#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace zuvo::pdf {

class EngineContext;
class RenderCookie;

// When an open checks the page count the file states against its page tree.
// `atOpen` walks the whole tree, loading every page's dictionary: on 10,000
// pages that is most of the open. `later` believes a count no larger than
// the objects the file holds (so callers never allocate beyond what the file
// can pay for) until checkPageCount(); a larger one is still checked at once.
enum class PageCountCheck { atOpen, later };

// An open PDF document of the engine. Move-only; the document is released by
// the destructor on every path. All calls, the destructor included, must be
// made on the thread that owns the context it was opened with.
class EngineDocument {
public:
    // Opens a PDF held in memory. The bytes are shared, not copied, and stay
    // alive as long as the document. A password, when given, is tried exactly
    // once; without one an encrypted document opens locked (isLocked()).
    // Throws EngineError: WrongPassword when the given password fails,
    // Generic when the bytes cannot be opened as a PDF at all.
    static EngineDocument openBytes(EngineContext &context, const QByteArray &bytes,
                                    const QString &sourceName,
                                    const std::optional<QString> &password = std::nullopt,
                                    PageCountCheck check = PageCountCheck::atOpen);

    // The same with the password as the exact bytes a writer stored, for
    // unlocking files whose byte form is not known. Throws as openBytes.
    static EngineDocument openBytesWithPasswordBytes(EngineContext &context, const QByteArray &bytes,
                                                     const QString &sourceName,
                                                     const QByteArray &passwordBytes);

    // The same for a file on disk, read by the engine as it needs.
    static EngineDocument openFile(EngineContext &context, const QString &path,
                                   const std::optional<QString> &password = std::nullopt,
                                   PageCountCheck check = PageCountCheck::atOpen);

    // For work on page 1 alone (a thumbnail): opens the first `size` bytes of
    // the open file `fd` (borrowed: it must stay open while the document
    // lives), read by the engine as it needs them and never past `size`,
    // however the file changes meanwhile. The page count is checked later
    // (PageCountCheck::later): a claim the file could hold is not walked,
    // which on a large document costs more than the rest of the open, so
    // pageCount() is not to size anything by. Opens without a password, so an encrypted document comes
    // back locked. Throws as openBytes.
    static EngineDocument openForFirstPage(EngineContext &context, int fd, qint64 size,
                                           const QString &sourceName);

    EngineDocument(EngineDocument &&other) noexcept;
    EngineDocument &operator=(EngineDocument &&other) noexcept;
    ~EngineDocument();

    // The name the document was opened under (for logs).
    const QString &sourceName() const;

    // Encrypted and not unlocked: the page tree is unreadable, and every page
    // call below throws EngineError(NeedsPassword) rather than show blank pages.
    bool isLocked() const;

    // Throws EngineError (Generic when the page tree is damaged).
    int pageCount() const;

    // Lowers a stated page count to the pages the tree holds, for a document
    // opened with PageCountCheck::later; once, a no-op after and on every
    // other document. Returns whether the count was lowered. Throws
    // EngineError (OutOfMemory).
    bool checkPageCount();
    bool isPageCountChecked() const;

    // The page size as displayed (after its /Rotate), in points. index is 0-based.
    QSizeF pageSize(int index) const;

    // Renders page `index` scaled to exactly width x height pixels into `dest`
    // (4 bytes a pixel: blue, green, red, alpha; rows `stride` bytes apart),
    // first cleared to opaque white, then drawn with its annotations and form
    // fields in the page's own rotation (only its contents without
    // `withAnnotations`). Every pixel comes out opaque (alpha 255). Throws EngineError; Cancelled when `cookie` was
    // cancelled during the render.
    void renderPage(int index, int width, int height, unsigned char *dest, qsizetype stride,
                    RenderCookie *cookie = nullptr, bool withAnnotations = true) const;

    // Engine documents alive in the process, for leak checks in tests.
    static int liveCount();
    // Documents read from a file or bytes so far, for tests that check a
    // screen parses its file once.
    static int openedCount();

    struct Impl;
    Impl &impl() const { return *m_impl; } // for the engine layer's own files

private:
    explicit EngineDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Lets another thread stop a running render. The render stops at the engine's
// next check and throws EngineError(Cancelled).
class RenderCookie {
public:
    RenderCookie();
    ~RenderCookie();
    RenderCookie(const RenderCookie &) = delete;
    RenderCookie &operator=(const RenderCookie &) = delete;

    void cancel();             // any thread
    bool isCancelled() const;  // any thread

    struct Impl;
    Impl &impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace zuvo::pdf
