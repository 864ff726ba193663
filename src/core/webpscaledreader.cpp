#include "webpscaledreader.h"

#include <QColorSpace>
#include <QtEndian>

#include <new>

#include <webp/decode.h>

namespace zuvo {

namespace {

// A chunk's data in a RIFF WebP, or an empty view.
QByteArrayView chunk(const QByteArray &bytes, const char (&fourcc)[5])
{
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype available = bytes.size() - (pos + 8);
        if (QByteArrayView(bytes).sliced(pos, 4) == QByteArrayView(fourcc, 4))
            return QByteArrayView(bytes).sliced(pos + 8, std::min<qsizetype>(length, available));
        if (length > quint64(available))
            break;
        pos += 8 + qsizetype(length) + (length & 1);
    }
    return {};
}

// Pixels a lossless picture's decoder holds per pixel of the picture's
// width: a palette of at most 16 colours packs 2, 4 or 8 indices a pixel.
// A colour-indexing transform coded first is read from its bits (the others
// are costed unpacked).
int losslessPacking(QByteArrayView vp8l)
{
    // A signature byte, then 32 bits of size and flags; then a transform's
    // present bit, its 2-bit type and, for colour indexing (3), 8 bits of
    // colours - 1, least significant bit first.
    if (vp8l.size() < 7 || uchar(vp8l[0]) != 0x2F)
        return 1;
    const quint32 bits = uchar(vp8l[5]) | (quint32(uchar(vp8l[6])) << 8);
    if (!(bits & 1) || ((bits >> 1) & 3) != 3)
        return 1;
    const int colours = int((bits >> 3) & 0xFF) + 1;
    return colours > 16 ? 1 : colours > 4 ? 2 : colours > 2 ? 4 : 8;
}

} // namespace

std::optional<WebpScaledPlan> planWebpScaled(const QByteArray &bytes, QSize to)
{
    WebPBitstreamFeatures features;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK || features.has_animation
        || features.width <= 0 || features.height <= 0 || to.isEmpty())
        return std::nullopt;
    WebpScaledPlan plan;
    plan.size = QSize(features.width, features.height);
    const qint64 width = features.width;
    const qint64 height = features.height;
    // Its scaler: a few rows of 32-bit sums at the answer's width a channel.
    const qint64 scaler = qint64(to.width()) * 4 * 4 * 4 + (64 << 10);
    const QByteArrayView vp8l = chunk(bytes, "VP8L");
    if (!vp8l.isEmpty()) {
        // The packed pixels, and its transforms' and entropy codes' images
        // (each at least 4 x 4 pixels a pixel of theirs).
        const qint64 packed = (width + losslessPacking(vp8l) - 1) / losslessPacking(vp8l) * height;
        plan.heldWhole = packed * 4 + packed * 3 * 4 / 16;
        plan.readingBytes = width * 17 * 4 + scaler; // rows of 32-bit pixels it scales from
        return plan;
    }
    // Macroblock rows, their filter caches and coefficients.
    plan.readingBytes = width * 320 + (1LL << 20) + scaler;
    if (features.has_alpha) {
        // The alpha plane is decoded whole, by the lossless decoder when
        // compressed (costed unpacked).
        const QByteArrayView alpha = chunk(bytes, "ALPH");
        const bool compressed = alpha.isEmpty() || (uchar(alpha[0]) & 3) != 0;
        plan.heldWhole = width * height + (compressed ? width * height * 4 + width * height * 3 / 4 : 0);
    }
    return plan;
}

std::optional<QImage> readWebpScaled(const QByteArray &bytes, QSize to, QString *whyNot)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        if (whyNot)
            *whyNot = QStringLiteral("libwebp does not match its header");
        return std::nullopt;
    }
    QImage out(to, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw std::bad_alloc();
    config.options.use_scaling = 1;
    config.options.scaled_width = to.width();
    config.options.scaled_height = to.height();
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = int(out.bytesPerLine());
    config.output.u.RGBA.size = size_t(out.sizeInBytes());
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        throw std::bad_alloc();
    if (status != VP8_STATUS_OK) {
        if (whyNot)
            *whyNot = QStringLiteral("libwebp could not decode it (status %1)").arg(int(status));
        return std::nullopt;
    }
    if (const QByteArrayView icc = chunk(bytes, "ICCP"); !icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(icc.toByteArray());
        if (space.isValid())
            out.setColorSpace(space);
    }
    return out;
}

} // namespace zuvo
