#pragma once

#include "exifblock.h"
#include "imagecodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// What every picture reader (one a format, as an image library's coders are
// laid out) gives the gate: the picture's header, what a read at a size will
// hold, and the read itself. Only the gate (imagecodec) calls them: it finds
// the format by content, opens the one reader, reserves the plan's cost from
// the budget, then reads. A reader holds the file's bytes it was opened on;
// one thread at a time.
namespace zuvo {

// Why a reader gave up, and the kind the screen shows.
struct PictureFailure {
    ImageRefusal::Kind kind = ImageRefusal::Kind::none;
    QString reason; // for logs
    QSize size;     // the size the header gave, where it gave one
};

// What the header says of the picture (of one page of a TIFF).
struct PictureHeader {
    QSize stored; // as in the file, not yet turned
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    // The EXIF block the header read gave (from its TIFF header on, at most
    // kMaxExifBytes), for the converter to carry without reading it again.
    QByteArray exif;
    // Whether the picture may have transparency, as its header states it
    // through its library: what an encoder that keeps alpha is weighed for
    // before the decode.
    bool alpha = false;
    bool quarterTurned() const { return turn.testFlag(QImageIOHandler::TransformationRotate90); }
    QSize upright() const { return quarterTurned() ? stored.transposed() : stored; }
};

// What a read at a size holds.
struct PicturePlan {
    qint64 cost = 0;         // bytes at the peak, the answer included
    qint64 decodedWhole = 0; // of those, what is held at the picture's full size whatever the size asked (0 when nothing is)
    bool drawnLarger = false; // a preview's cheaper read, smaller than asked and drawn up to it
};

class PictureReader {
public:
    virtual ~PictureReader() = default;

    // Reads the header of `page` (0 for every format but TIFF) from `bytes`,
    // which must outlive the reader. False, and why in `failure`, for bytes
    // its library refuses or a layout the app does not read. Never throws.
    virtual bool open(const QByteArray &bytes, int page, PictureFailure *failure) = 0;
    const PictureHeader &header() const { return m_header; }
    // The pages the file holds (its TIFF directories); 1 for other formats.
    virtual int pageCount() const { return 1; }

    // What read(`to`) holds at its peak; `to` is as stored, no larger.
    virtual PicturePlan plan(QSize to) const = 0;
    // The picture at `to` as stored (not turned), Format_ARGB32_Premultiplied,
    // with its colour space and resolution where the file gives them.
    // Nothing, and why, when the data does not decode. Throws std::bad_alloc
    // when a buffer cannot be allocated.
    virtual std::optional<QImage> read(QSize to, PictureFailure *failure) = 0;

    // For a preview: what a cheaper read of a picture close to `to` holds
    // (a progressive JPEG's DC coefficients alone), or nothing where the
    // reader has none. The gate takes it wherever it gives `to` itself, and
    // where it is drawn larger only for a read(`to`) over the preview share.
    virtual std::optional<PicturePlan> previewPlan(QSize) const { return std::nullopt; }
    // That read, as read() answers; only where previewPlan gave a plan.
    virtual std::optional<QImage> readPreview(QSize to, PictureFailure *failure) { return read(to, failure); }

protected:
    PictureHeader m_header;
};

// The reader of the accepted format the bytes are in, by their first bytes;
// nothing for any other. Never throws.
std::unique_ptr<PictureReader> pictureReaderFor(const QByteArray &bytes);

// Helpers the readers share.

bool exceedsOuterBound(qint64 width, qint64 height);
// Sets `failure` (where given) and answers false.
bool failWith(PictureFailure *failure, ImageRefusal::Kind kind, const QString &reason, QSize size = {});
bool failTooLarge(PictureFailure *failure, qint64 width, qint64 height);

// The turn an EXIF or TIFF orientation value asks for (Qt's reading of it).
QImageIOHandler::Transformations transformationOf(int orientation);

qint64 bytesFor(qint64 pixels, int bits);

// A smaller copy of `source` as Format_ARGB32_Premultiplied, averaged a row
// at a time: a 1-bit, grey, palette or 16-bit picture is never widened whole.
QImage boxScaled(const QImage &source, QSize to);

// Checks that recognise a forged header refuse only what no encoder
// writes; pictures that cost little anyway are never looked at by them.
inline constexpr qint64 kPixelsAlwaysAllowed = 2048 * 2048;

// Qt's decoder over the file's bytes, for BMP (Qt's own decoder): told the
// format, never guessing it, never turning.
class QtPictureDecoder {
public:
    // False, and Qt's reason, when Qt cannot read the header.
    bool open(const QByteArray &bytes, const QByteArray &format, PictureFailure *failure);
    // The same over `device`, open for reading, which must outlive the decoder.
    bool open(QIODevice *device, const QByteArray &format, PictureFailure *failure);
    QImageReader &reader() { return m_reader; }

    // What reading the whole picture of `stored` at `decodedBits` a pixel
    // (and `extra` bytes of the decoder's own) into `to` holds.
    static PicturePlan wholePlan(QSize stored, int decodedBits, qint64 extra, QSize to);
    // Reads it whole (or at `to` where `scaled`), then makes it
    // Format_ARGB32_Premultiplied at `to`.
    std::optional<QImage> read(QSize to, bool scaled, PictureFailure *failure);

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

} // namespace zuvo
