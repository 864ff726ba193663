/*
 * Turns a placing tool's tap into a mark on the page. A request stores the tap position in m_at
 * and sets a pending state, the view shows the text dialog, stamp sheet or signature pad, and its
 * answer builds a PageOverlay that EditorController::placeOverlay adds. Pictures and signatures
 * are decoded on the codec worker pool, and placeWhenDecoded places the result back on this
 * object's thread. The pending state passes through picking and placing while that work runs and
 * returns to none when it ends.
 */
#include "editorplacer.h"

#include "l10n/applocalizations.h"
#include "files/filechooser.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "editorcontroller.h"
#include "editorservices.h"
#include "signaturenotifier.h"

#include "concurrency/workerpool.h"

#include <stdexcept>

namespace zuvo {

namespace {

// A picked file that could not be read or is no picture.
class UnreadablePicture : public std::runtime_error {
public:
    UnreadablePicture() : std::runtime_error("the picked file is no picture the decoder reads") {}
};

} // namespace

// Parented to the editor, so the editor owns it and deletes it; stampsChanged follows every
// language change.
EditorPlacer::EditorPlacer(EditorController &editor, EditorServices &services)
    : QObject(&editor), m_editor(editor), m_services(services)
{
    connect(&L10n::instance(), &L10n::changed, this, &EditorPlacer::stampsChanged);
}

// Rebuilt from the current language on each read, so the labels follow a language change.
QVariantList EditorPlacer::stamps() const
{
    const AppLocalizations &t = L10n::instance().current();
    QVariantList list;
    for (const StampKind &kind : stampKinds())
        list << QVariantMap{{QStringLiteral("label"), kind.label(t)},
                            {QStringLiteral("color"), QColor::fromRgba(kind.color)}};
    return list;
}

// Setting the same state again does nothing; busyChanged fires only when busy() itself flips, not
// on every step between pending states.
void EditorPlacer::setPending(Pending pending)
{
    if (pending == m_pending)
        return;
    const bool wasBusy = busy();
    m_pending = pending;
    if (busy() != wasBusy)
        emit busyChanged();
}

// Ignored while busy or before the document is ready; an unknown tool name only records the
// position.
void EditorPlacer::request(const QString &tool, QPointF at)
{
    if (busy() || !m_editor.ready())
        return;
    m_at = at;
    if (tool == QLatin1String("text")) {
        setPending(Pending::text);
        emit textRequested();
    } else if (tool == QLatin1String("note")) {
        setPending(Pending::note);
        emit noteRequested();
    } else if (tool == QLatin1String("stamp")) {
        setPending(Pending::stamp);
        emit stampRequested();
    } else if (tool == QLatin1String("image")) {
        pickImage(at, kImageWidth);
    } else if (tool == QLatin1String("signature")) {
        // A stored signature is placed at once; without one the pad opens first, and its answer
        // stores and then places it.
        if (const std::optional<QByteArray> &png = m_services.signature().png()) {
            placeSignature(*png, at);
        } else {
            setPending(Pending::padToPlace);
            emit padRequested();
        }
    }
}

void EditorPlacer::uploadImage()
{
    if (busy() || !m_editor.ready())
        return;
    // An upload has no tap, so it lands near the page centre, at 0.5 by 0.45 in page fractions.
    pickImage(QPointF(0.5, 0.45), kUploadWidth);
}

void EditorPlacer::changeSignature()
{
    if (busy() || !m_editor.ready())
        return;
    // The pad's answer stores a new signature without placing it.
    setPending(Pending::padToStore);
    emit padRequested();
}

void EditorPlacer::answerText(const QString &typed)
{
    // Read before setPending clears it, so the code below still knows whether the answer is a text
    // or a note.
    const Pending pending = m_pending;
    if (pending != Pending::text && pending != Pending::note)
        return;
    setPending(Pending::none);
    const std::optional<QString> text = placedText(typed);
    // When placedText yields nothing, the request ends with nothing placed.
    if (!text)
        return;
    PageOverlay overlay(pending == Pending::text ? OverlayKind::text : OverlayKind::note);
    overlay.rect = QRectF(m_at, QSizeF(0, 0));
    overlay.text = *text;
    // Text takes the editor's current size and colour; a note always uses its fixed size and
    // colour.
    if (pending == Pending::text) {
        overlay.fontSize = m_editor.textSize();
        overlay.color = m_editor.colorValue();
    } else {
        overlay.fontSize = kNoteSize;
        overlay.color = kNoteColor;
    }
    m_editor.placeOverlay(overlay);
}

void EditorPlacer::answerStamp(int index)
{
    if (m_pending != Pending::stamp)
        return;
    setPending(Pending::none);
    // An out-of-range index ends the request with nothing placed.
    if (index < 0 || index >= stampKinds().size())
        return;
    const StampKind &kind = stampKinds()[index];
    PageOverlay overlay(OverlayKind::stamp);
    overlay.rect = QRectF(m_at, QSizeF(0, 0));
    // The label in the language shown now; the stamp keeps it.
    overlay.text = kind.label(L10n::instance().current());
    overlay.fontSize = kStampSize;
    overlay.color = kind.color;
    m_editor.placeOverlay(overlay);
}

void EditorPlacer::answerPad(const QByteArray &png)
{
    const Pending pending = m_pending;
    if (pending != Pending::padToPlace && pending != Pending::padToStore)
        return;
    // An empty drawing ends the request without storing anything.
    if (png.isEmpty()) {
        setPending(Pending::none);
        return;
    }
    setPending(Pending::placing);
    storeSignature(png, pending == Pending::padToPlace);
}

void EditorPlacer::cancel()
{
    switch (m_pending) {
    case Pending::text:
    case Pending::note:
    case Pending::stamp:
    case Pending::padToPlace:
    case Pending::padToStore: setPending(Pending::none); return;
    default: return; // the picker and the work after an answer end by themselves
    }
}

void EditorPlacer::storeSignature(const QByteArray &png, bool thenPlace)
{
    WorkerFuture<bool> saving;
    try {
        // A throw from save becomes a failed future, so the one callback below handles both kinds
        // of failure.
        saving = m_services.signature().save(png);
    } catch (...) {
        saving = failedFuture();
    }
    // Copied now, so the callback places at this request's position whatever m_at holds by then.
    const QPointF at = m_at;
    whenFinished(this, saving, [this, png, at, thenPlace](QFuture<bool> done) {
        setPending(Pending::none);
        try {
            done.waitForFinished();
            // No result, or a false one, counts as a failed store.
            if (done.resultCount() == 0 || !done.result())
                throw std::runtime_error("the signature could not be stored");
        } catch (...) {
            // Kept in memory for this run; nothing is placed.
            reportUncaughtError(std::current_exception());
            return;
        }
        if (thenPlace)
            placeSignature(png, at);
    });
}

void EditorPlacer::pickImage(QPointF at, double width)
{
    setPending(Pending::picking);
    QFuture<std::optional<PickedFile>> picking;
    try {
        picking = m_services.pickImage();
    } catch (...) {
        picking = failedFuture();
    }
    // Any failure of the picker clears the pending state before it is reported.
    whenFinished(this, picking, [this, at, width](QFuture<std::optional<PickedFile>> done) {
        std::optional<PickedFile> file;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                file = done.result();
        } catch (...) {
            setPending(Pending::none);
            reportUncaughtError(std::current_exception());
            return;
        }
        // No picked file ends quietly, with nothing placed.
        if (!file) {
            setPending(Pending::none);
            return;
        }
        setPending(Pending::placing);
        // An unreadable file and one that is no picture end alike: none.
        placeWhenDecoded(runInBackground(WorkerPool::codec(), [file = *file]() -> std::optional<PlacedPicture> {
                             QByteArray bytes;
                             try {
                                 bytes = file.readBytes();
                             } catch (const std::exception &) {
                                 return std::nullopt;
                             }
                             return decodePlacedPicture(bytes);
                         }),
                         at, width, file->name);
    });
}

void EditorPlacer::placeSignature(const QByteArray &png, QPointF at)
{
    setPending(Pending::placing);
    // A signature has no file name, so if it cannot be decoded the pad opens again instead of a
    // notice.
    placeWhenDecoded(runInBackground(WorkerPool::codec(), [png] { return decodePlacedPicture(png); }), at, kSignatureWidth, std::nullopt);
}

void EditorPlacer::placeWhenDecoded(WorkerFuture<std::optional<PlacedPicture>> decoding, QPointF at, double width,
                                    std::optional<QString> fileName)
{
    whenFinished(this, decoding, [this, at, width, fileName](QFuture<std::optional<PlacedPicture>> done) {
        // Cleared first, so each outcome below leaves the placer idle unless the last branch
        // reopens the pad.
        setPending(Pending::none);
        std::optional<PlacedPicture> picture;
        try {
            done.waitForFinished();
            // A decode with no result ends silently.
            if (done.resultCount() == 0)
                return;
            picture = done.result();
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        if (picture) {
            PageOverlay overlay(OverlayKind::image);
            // The rectangle is sized from the picture's size, the requested width and the current
            // page size in points.
            overlay.rect = placedImageRect(picture->size, at, width, m_editor.pageSizePoints());
            overlay.image = picture->image;
            overlay.imageBytes = picture->bytes;
            m_editor.placeOverlay(overlay);
        } else if (fileName) {
            // A picked file that fails to decode shows a notice naming it and is also reported as
            // an error.
            m_services.showNotice(L10n::instance().current().editorImageUnreadable(*fileName));
            reportUncaughtError(std::make_exception_ptr(UnreadablePicture()));
        } else {
            // A stored value that is Base64 but no picture counts as none,
            // like one that is not Base64: the pad asks for a new one.
            m_at = at;
            setPending(Pending::padToPlace);
            emit padRequested();
        }
    });
}

} // namespace zuvo
