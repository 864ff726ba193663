#include "pngpicturereader.h"

#include "exifblock.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace zuvo {

namespace {

// libpng's own bound for a chunk's data, and for an ICC profile it inflates
// (PNG_USER_CHUNK_MALLOC_MAX): a larger profile is one it gives up on.
constexpr qint64 kLibpngChunkLimit = 8'000'000;
// The most a kept ancillary chunk other than iCCP carries (a palette's tRNS).
constexpr quint32 kSmallChunkLimit = 256;

// The ancillary chunks the answer is made from: its alpha, colour space and
// resolution. Every other one (text, eXIf, sPLT, tIME, hIST, private ones)
// is left out before Qt sees it: nothing here shows or keeps them, libpng
// would hold each whole (eXIf read a byte at a time), and a compressed one
// could inflate. The orientation is read from the file's own eXIf chunk
// (exifblock).
bool isKeptAncillary(QByteArrayView type)
{
    return type == "tRNS" || type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "iCCP" || type == "pHYs";
}

// The profile length an iCCP chunk's data states (its first four inflated
// bytes), or nothing when the data does not inflate that far.
std::optional<qint64> iccDeclaredLength(QByteArrayView data)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul < 1 || nul > 79 || data.size() < nul + 2)
        return std::nullopt;
    const QByteArrayView compressed = data.sliced(nul + 2); // the name, its NUL, the method
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    uchar head[4] = {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(std::min<qsizetype>(compressed.size(), 1 << 20));
    stream.next_out = head;
    stream.avail_out = sizeof head;
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK)
        status = inflate(&stream, Z_NO_FLUSH);
    inflateEnd(&stream);
    if (stream.avail_out > 0)
        return std::nullopt;
    return qint64(qFromBigEndian<quint32>(head));
}

// What the chunks say that Qt's decoder answers by, and what it reads.
struct PngChunks {
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    bool transparentColour = false;
    qint64 iccBytes = 0; // the inflated profile of a kept iCCP chunk
    QList<PngPictureReader::Span> kept;
};

// libpng allocates a chunk's whole declared length before it reads it, and
// Qt's allocation limit only covers the pixels: a 90-byte file could ask for
// a gigabyte. Every chunk must therefore lie inside the file, and the file
// must reach IEND (Qt refuses one that does not, after decoding every row).
// libpng checks a chunk's CRC only once it has read the chunk, so a critical
// chunk whose stated length falls 1-4 bytes short (its data running into its
// CRC) lies inside the file and still cost a whole decode: its CRC is checked
// here. An ancillary chunk with a bad CRC is libpng's to skip. Of the
// ancillary chunks only the first of each kind the answer uses is kept, at
// the size such a chunk has. False (and the reason) for a damaged file.
bool walkChunks(const QByteArray &bytes, QString *whyNot, PngChunks *chunks)
{
    const auto damaged = [whyNot](const char *what) {
        *whyNot = QStringLiteral("damaged PNG: ") + QLatin1String(what);
        return false;
    };
    const auto keep = [chunks](qint64 from, qint64 to) {
        if (!chunks->kept.isEmpty() && chunks->kept.last().end == from)
            chunks->kept.last().end = to;
        else
            chunks->kept.append({from, to});
    };
    keep(0, 8); // the signature
    QList<QByteArrayView> seen;
    qsizetype pos = 8;
    for (;;) {
        if (bytes.size() - pos < 12)
            return damaged(pos == bytes.size() ? "it ends before IEND" : "a chunk runs past the end of the file");
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
        if (length > quint64(bytes.size() - pos - 12))
            return damaged("a chunk runs past the end of the file");
        const QByteArrayView type(bytes.constData() + pos + 4, 4);
        const QByteArrayView data(bytes.constData() + pos + 8, length);
        const qsizetype next = pos + 12 + qsizetype(length);
        const bool critical = (type[0] & 0x20) == 0; // an upper-case first letter
        bool kept = critical;
        if (critical) {
            const auto *typeAndData = reinterpret_cast<const Bytef *>(type.data());
            const uLong crc = crc32_z(crc32(0, nullptr, 0), typeAndData, z_size_t(length) + 4);
            if (crc != qFromBigEndian<quint32>(bytes.constData() + next - 4))
                return damaged("a chunk does not match its CRC");
        } else if (isKeptAncillary(type) && !seen.contains(type)) {
            seen.append(type);
            if (type == "iCCP") {
                const std::optional<qint64> icc = length <= kLibpngChunkLimit ? iccDeclaredLength(data) : std::nullopt;
                kept = icc && *icc <= kLibpngChunkLimit;
                chunks->iccBytes = kept ? *icc : 0;
            } else {
                kept = length <= kSmallChunkLimit;
            }
        }
        if (type == "IHDR" && length >= 13 && pos == 8) {
            chunks->depth = uchar(data[8]);
            chunks->colourType = uchar(data[9]);
            chunks->interlace = uchar(data[12]);
        } else if (type == "tRNS" && kept) {
            chunks->transparentColour = true;
        }
        if (kept)
            keep(pos, next);
        pos = next;
        if (type == "IEND")
            return true;
    }
}

} // namespace

qint64 PngPictureReader::KeptChunks::size() const { return m_spans.isEmpty() ? 0 : m_ends.last(); }

void PngPictureReader::KeptChunks::setSpans(const QByteArray *bytes, QList<Span> spans)
{
    m_bytes = bytes;
    m_spans = std::move(spans);
    m_ends.clear();
    qint64 end = 0;
    for (const Span &span : m_spans)
        m_ends.append(end += span.end - span.begin);
}

qint64 PngPictureReader::KeptChunks::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    // The first span that ends after `at`.
    auto span = std::upper_bound(m_ends.cbegin(), m_ends.cend(), at);
    while (done < maxSize && span != m_ends.cend()) {
        const qsizetype i = span - m_ends.cbegin();
        const qint64 spanStart = *span - (m_spans[i].end - m_spans[i].begin);
        const qint64 from = m_spans[i].begin + (at - spanStart);
        const qint64 n = std::min(maxSize - done, *span - at);
        std::memcpy(data + done, m_bytes->constData() + from, size_t(n));
        done += n;
        at += n;
        ++span;
    }
    return done;
}

bool PngPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    QString damage;
    PngChunks chunks;
    if (!walkChunks(bytes, &damage, &chunks))
        return failWith(failure, ImageRefusal::Kind::damaged, damage);
    m_depth = chunks.depth;
    m_colourType = chunks.colourType;
    m_interlace = chunks.interlace;
    m_transparentColour = chunks.transparentColour;
    m_iccBytes = chunks.iccBytes;
    m_kept.setSpans(&bytes, std::move(chunks.kept));
    m_kept.open(QIODevice::ReadOnly);
    if (!m_decoder.open(&m_kept, "png", failure))
        return false;
    const QSize size = m_decoder.reader().size();
    if (!size.isValid() || size.isEmpty())
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (exceedsOuterBound(size.width(), size.height()))
        return failTooLarge(failure, size.width(), size.height());
    m_header.stored = size;
    m_header.turn = transformationOf(exifOrientation(readExifBlock(bytes)));
    return true;
}

// 1-bit grey and palette stay 1-bit, other grey and palette pictures 8 bits
// (a colour table), 16-bit grey 16 (64 with a transparent colour), colour or
// grey with alpha 32, or 64 at 16 bits a channel.
int PngPictureReader::decodedBits() const
{
    if (m_colourType == 0 && m_depth == 16)
        return m_transparentColour ? 64 : 16;
    if (m_colourType == 0 || m_colourType == 3)
        return m_depth == 1 ? 1 : 8;
    return m_depth == 16 ? 64 : 32;
}

bool PngPictureReader::scalesWhileReading() const
{
    return m_depth == 8 && m_colourType == 2 && m_interlace == 0 && !m_transparentColour;
}

PicturePlan PngPictureReader::plan(QSize to) const
{
    // An ICC profile is held by libpng, copied by Qt and parsed into the
    // answer's colour space: three times its size.
    const qint64 profile = m_iccBytes * 3;
    if (to != m_header.stored && scalesWhileReading()) {
        // Qt's scaled read fills the answer a row at a time through
        // accumulators a few rows wide, and an opaque RGB answer is made
        // premultiplied in place: the answer and the rows, no spare copy.
        const qint64 out = qint64(to.width()) * to.height() * 4;
        return {out + qint64(m_header.stored.width()) * 16 + profile, 0};
    }
    PicturePlan whole = QtPictureDecoder::wholePlan(m_header.stored, decodedBits(), 0, to);
    whole.cost += profile;
    return whole;
}

std::optional<QImage> PngPictureReader::read(QSize to, PictureFailure *failure)
{
    return m_decoder.read(to, to != m_header.stored && scalesWhileReading(), failure);
}

} // namespace zuvo
