#include "imagecodec.h"

#include "imagememorybudget.h"
#include "picturereader.h"
#include "reservedimage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include <tiffio.h>

namespace zuvo {

namespace {

int roundedSide(double side)
{
    return std::max(1, int(std::lround(side)));
}

QSize scaledBy(QSize size, double factor)
{
    return {roundedSide(size.width() * factor), roundedSide(size.height() * factor)};
}

// Mirrored and flipped first (in place), then a quarter clockwise: Qt's own
// order.
QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    const bool mirror = turn.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = turn.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The one reader of a picture, opened at a page.
struct OpenedPicture {
    std::unique_ptr<PictureReader> reader;
    PictureFailure failure;

    bool open(const QByteArray &bytes, int page)
    {
        useImageAllocationLimit();
        reader = pictureReaderFor(bytes);
        if (!reader) {
            failure = {ImageRefusal::Kind::notAPicture, QStringLiteral("a picture the app does not read"), {}};
            return false;
        }
        if (!reader->open(bytes, page, &failure))
            return false;
        const QSize stored = reader->header().stored;
        if (stored.isEmpty())
            return failWith(&failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
        if (exceedsOuterBound(stored.width(), stored.height()))
            return failTooLarge(&failure, stored.width(), stored.height());
        return true;
    }
    const PictureHeader &header() const { return reader->header(); }
    ImageRefusal refusal() const { return {failure.kind, failure.size}; }
};

// How a decode of an opened picture goes, and what it holds at its peak.
struct DecodePlan {
    QSize wanted;        // upright
    QSize wantedAsStored; // before the turn, which comes last
    qint64 cost = 0;     // bytes, the most held at once
    qint64 decodedWhole = 0;
    bool previewRead = false; // by the reader's cheaper read for a preview
};

// A preview keeps to the converter row's share, whether the decoder holds
// the picture whole or reads it in bands (a TIFF plane in one strip holds
// the whole plane however small the answer).
bool overPreviewShare(const DecodePlan &plan)
{
    return std::max(plan.decodedWhole, plan.cost) > imagePreviewMemoryBytes();
}

DecodePlan planDecode(const PictureReader &reader, ImageTarget target)
{
    const PictureHeader &header = reader.header();
    DecodePlan plan;
    plan.wanted = targetSize(header.upright(), target);
    plan.wantedAsStored = header.quarterTurned() ? plan.wanted.transposed() : plan.wanted;
    // The reader is gone before the turn, which mirrors in place but holds
    // a second answer for a quarter turn.
    const qint64 out = qint64(plan.wanted.width()) * plan.wanted.height() * 4;
    const auto take = [&](const PicturePlan &read) {
        plan.cost = std::max(read.cost, header.quarterTurned() ? out * 2 : 0);
        plan.decodedWhole = read.decodedWhole;
    };
    take(reader.plan(plan.wantedAsStored));
    if (!target.preview)
        return plan;
    // The cheaper read wherever it gives the preview's size, whatever the
    // budget; one drawn larger only where the exact read is over the share.
    if (const std::optional<PicturePlan> cheaper = reader.previewPlan(plan.wantedAsStored);
        cheaper && (!cheaper->drawnLarger || overPreviewShare(plan))) {
        take(*cheaper);
        plan.previewRead = true;
    }
    return plan;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height());
}

} // namespace

QSize targetSize(QSize upright, ImageTarget target)
{
    if (upright.isEmpty())
        return upright;
    const double w = upright.width();
    const double h = upright.height();
    const int cap = target.size.width();
    switch (target.kind) {
    case ImageTarget::Kind::full:
        return upright;
    case ImageTarget::Kind::longestSide: {
        const double longer = std::max(w, h);
        return cap > 0 && longer > cap ? scaledBy(upright, cap / longer) : upright;
    }
    case ImageTarget::Kind::width:
        return cap > 0 && w > cap ? scaledBy(upright, cap / w) : upright;
    case ImageTarget::Kind::covering: {
        if (target.size.isEmpty())
            return upright;
        const double factor = std::max(target.size.width() / w, target.size.height() / h);
        return factor < 1 ? scaledBy(upright, factor) : upright;
    }
    }
    return upright;
}

void useImageAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's TIFF reader leaves libtiff's handlers in place, which print a
        // line to stderr for each damaged row of a page: the gate gives the
        // reason instead.
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    });
    // Qt counts every picture at 4 bytes a pixel before it decodes, whatever
    // its decoder holds: the gate's 8-bit scans hold a quarter of that. So
    // four times the budget, at most the largest picture the gate lets
    // through, never under Qt's default: a real ceiling for decodes outside
    // the gate.
    static std::atomic<int> limitMb{0};
    const qint64 largest = (kMaxImagePixels * 4) >> 20;
    const int mb = int(std::clamp<qint64>((ImageMemoryBudget::process().capacity() * 4) >> 20,
                                          kQtDefaultAllocationLimitMb, std::max<qint64>(largest, kQtDefaultAllocationLimitMb)));
    if (limitMb.exchange(mb) != mb)
        QImageReader::setAllocationLimit(mb);
}

qint64 imagePreviewMemoryBytes()
{
    return std::clamp(ImageMemoryBudget::process().capacity() / 4, kMinPreviewMemoryBytes, kMaxPreviewMemoryBytes);
}

std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target, QString *whyNot, ImageRefusal *refusal,
                                  QByteArray *exif)
{
    ImageRefusal unused;
    ImageRefusal &told = refusal ? *refusal : unused;
    told = {};
    const auto fail = [&](ImageRefusal::Kind kind, const QString &reason) -> std::optional<QImage> {
        told.kind = kind;
        if (whyNot)
            *whyNot = reason;
        return std::nullopt;
    };
    try {
        QImage image;
        ImageReservation reservation;
        {
            OpenedPicture opened;
            if (!opened.open(bytes, target.page)) {
                told = opened.refusal();
                if (whyNot)
                    *whyNot = opened.failure.reason;
                return std::nullopt;
            }
            const PictureHeader header = opened.header(); // outlives the reader
            told.size = header.stored;
            const DecodePlan plan = planDecode(*opened.reader, target);
            const QString size = sizeText(header.stored);
            if (target.preview && overPreviewShare(plan))
                return fail(ImageRefusal::Kind::tooLarge,
                            QStringLiteral("too large to preview: %1 would take %2 MB").arg(size).arg(plan.cost >> 20));
            ImageMemoryBudget &budget = ImageMemoryBudget::process();
            switch (budget.reserve(plan.cost, ImageMemoryBudget::waitOnThisThread())) {
            case ImageMemoryBudget::Outcome::tooLarge:
                return fail(ImageRefusal::Kind::tooLarge,
                            QStringLiteral("too large to open on this computer: %1 would take %2 MB of the %3 MB for pictures")
                                .arg(size)
                                .arg(plan.cost >> 20)
                                .arg(budget.capacity() >> 20));
            case ImageMemoryBudget::Outcome::busy:
                return fail(ImageRefusal::Kind::busy,
                            QStringLiteral("other pictures held the memory for pictures: %1 waits for %2 MB")
                                .arg(size)
                                .arg(plan.cost >> 20));
            case ImageMemoryBudget::Outcome::cancelled:
                return fail(ImageRefusal::Kind::busy, QStringLiteral("nobody wants the picture any more"));
            case ImageMemoryBudget::Outcome::reserved:
                break;
            }
            reservation = ImageReservation(budget, plan.cost);

            PictureFailure failure;
            std::optional<QImage> read = plan.previewRead ? opened.reader->readPreview(plan.wantedAsStored, &failure)
                                                          : opened.reader->read(plan.wantedAsStored, &failure);
            if (!read)
                return fail(failure.kind == ImageRefusal::Kind::none ? ImageRefusal::Kind::damaged : failure.kind,
                            failure.reason);
            image = std::move(*read);
            opened.reader.reset(); // the decoder, and anything it kept, are gone before the turn
            if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
                // Draw and save as sRGB, as screens and viewers assume.
                image.convertToColorSpace(QColorSpace::SRgb);
            }
            image = turned(std::move(image), header.turn);
            if (exif)
                *exif = header.exif;
        }
        if (image.isNull())
            return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
        // Handed out over a new header: no text keys (PNG chunks, JPEG
        // comments, which Qt would write back into every file saved from it)
        // and no colour space (the pixels are sRGB by then).
        image.setColorSpace(QColorSpace());
        image = holdingReservation(std::move(image), std::move(reservation));
        if (image.isNull())
            return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
        return image;
    } catch (const std::bad_alloc &) {
        return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
    }
}

QSize readImageSize(const QByteArray &bytes)
{
    OpenedPicture opened;
    if (!opened.open(bytes, 0))
        return {};
    return opened.header().upright();
}

ImageRefusal imageRefusalFromHeader(const QByteArray &bytes, ImageTarget target)
{
    OpenedPicture opened;
    if (!opened.open(bytes, target.page))
        return opened.refusal();
    const DecodePlan plan = planDecode(*opened.reader, target);
    const bool overPreview = target.preview && overPreviewShare(plan);
    if (overPreview || plan.cost > ImageMemoryBudget::process().capacity())
        return {ImageRefusal::Kind::tooLarge, opened.header().stored};
    return {};
}

qint64 imageDecodeCost(const QByteArray &bytes, ImageTarget target)
{
    OpenedPicture opened;
    if (!opened.open(bytes, target.page))
        return 0;
    return planDecode(*opened.reader, target).cost;
}

ImageDecodeWeight weighImageDecode(const QByteArray &bytes, ImageTarget target)
{
    OpenedPicture opened;
    if (!opened.open(bytes, target.page))
        return {opened.refusal(), {}, 0};
    const DecodePlan plan = planDecode(*opened.reader, target);
    ImageDecodeWeight weight{{}, plan.wanted, plan.cost, opened.header().alpha};
    const bool overPreview = target.preview && overPreviewShare(plan);
    if (overPreview || plan.cost > ImageMemoryBudget::process().capacity())
        weight.refusal = {ImageRefusal::Kind::tooLarge, opened.header().stored};
    return weight;
}

int imagePageCount(const QByteArray &bytes)
{
    OpenedPicture opened;
    if (!opened.open(bytes, 0))
        return 0;
    return opened.reader->pageCount();
}

} // namespace zuvo
