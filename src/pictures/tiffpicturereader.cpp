#include "tiffpicturereader.h"

#include "boxaverager.h"
#include "imagememorybudget.h"
#include "jpegpicturereader.h"
#include "jpegstripdecoder.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include <tiffio.h>

namespace zuvo {

namespace {

// zlib's window and the LZW table are small and do not grow with the
// width; libjpeg's rows, the fax decoder's runs and other codecs' state
// may: a generous bound.
qint64 codecBytes(TIFF *tif, qint64 width)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool narrow = compression == COMPRESSION_NONE || compression == COMPRESSION_LZW
                        || compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE
                        || compression == COMPRESSION_PACKBITS;
    return narrow ? 256 << 10 : width * 128 + (1LL << 20);
}

// Strips of a JPEG-compressed page whose headers are read for their cost;
// past this many each further one is costed at the most it could hold.
constexpr qint64 kJpegStripsRead = 4096;

struct MemoryFile {
    const char *data;
    toff_t size;
    toff_t pos = 0;
};

tmsize_t readFile(thandle_t handle, void *buffer, tmsize_t count)
{
    auto *file = static_cast<MemoryFile *>(handle);
    if (count <= 0 || file->pos >= file->size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(count), file->size - file->pos);
    std::memcpy(buffer, file->data + file->pos, size_t(n));
    file->pos += n;
    return tmsize_t(n);
}

tmsize_t writeFile(thandle_t, void *, tmsize_t) { return 0; }

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(handle);
    const toff_t base = whence == SEEK_CUR ? file->pos : whence == SEEK_END ? file->size : 0;
    file->pos = base + offset;
    return file->pos;
}

int closeFile(thandle_t) { return 0; }

toff_t sizeOfFile(thandle_t handle) { return static_cast<MemoryFile *>(handle)->size; }

// libtiff reads strips and tiles straight from the bytes: no copy of them.
int mapFile(thandle_t handle, void **base, toff_t *size)
{
    auto *file = static_cast<MemoryFile *>(handle);
    *base = const_cast<char *>(file->data);
    *size = file->size;
    return 1;
}

void unmapFile(thandle_t, void *, toff_t) {}

// The first error is the reason; nothing is printed (a folder of odd scans
// would fill the log with warnings).
int keepFirstError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *first = static_cast<QString *>(user);
    if (first->isEmpty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        *first = QString::fromUtf8(text);
    }
    return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Floating point samples (which libtiff's RGBA reader does not take), read
// a row at a time and brought to 8 bits, 0 to 1 as black to full.
struct FloatSamples {
    int samples = 0;    // a pixel's, 1 or 2 for grey, 3 or 4 for colour
    bool colour = false;
    bool alpha = false; // the last sample
    bool associated = false;
    bool whiteIsZero = false;
    int bits = 32;
};

// A JPEG-compressed page's strips or tiles, as its tags lay them out.
struct JpegPieces {
    bool tiled = false;
    bool contig = true;
    int colours = 3;     // the planes the RGBA reader puts together, alpha apart
    int planes = 1;      // stored
    qint64 count = 0;    // strips or tiles, every plane's
    JpegStripFrame frame; // a piece's: its components, sampling and size
    // Every piece's edges fall on whole blocks of the picture, so libjpeg's
    // DCT scaling of each piece adds up to the page scaled.
    bool scalable = false;

    // The eighths libjpeg decodes at for an answer of `to`. A tile past the
    // page's edge is coded whole with whatever its writer put there (often
    // black, where libjpeg itself repeats the last pixel of a strip): tiles
    // are scaled only where no scaled pixel reaches past the page.
    int eighthsFor(QSize stored, QSize to) const
    {
        for (int eighths = 1; scalable && eighths < 8; ++eighths) {
            const bool edgesWhole = !tiled || (stored.width() * eighths % 8 == 0 && stored.height() * eighths % 8 == 0);
            if (edgesWhole && scaled(stored.width(), eighths) >= to.width()
                && scaled(stored.height(), eighths) >= to.height())
                return eighths;
        }
        return 8;
    }
    static int scaled(qint64 side, int eighths) { return int((side * eighths + 7) / 8); }
    // What the read at `eighths` holds beside libjpeg: a piece's decoded
    // row and, where rows are put together from tiles or planes, a band of
    // pieces' samples and its 32-bit pixels; else one 32-bit row.
    qint64 readingBytes(QSize stored, int eighths) const
    {
        const qint64 width = scaled(stored.width(), eighths);
        const qint64 pieceWidth = scaled(frame.segment.width(), eighths);
        const qint64 pieceRows = scaled(frame.segment.height(), eighths);
        const qint64 line = pieceWidth * frame.components;
        if (rowByRow())
            return line + width * 4;
        return line + line * pieceRows * planes + width * pieceRows * 4;
    }
    // Strips of every sample at once: each row goes to the averager as it
    // is decoded.
    bool rowByRow() const { return !tiled && contig; }
};

struct Layout {
    std::optional<FloatSamples> floats;
    bool scanlines = false; // else bands through the RGBA reader
    int bandRows = 1;
    qint64 bandBytes = 0; // libtiff's decoded data and the band's 32-bit pixels
    bool mono = false;    // a bilevel row, averaged as its bits
    bool rawCopy = false; // libtiff copies each strip to reverse its bits
    qint64 jpegCoefficients = 0; // the most a strip's or tile's JPEG data holds in libjpeg
    std::optional<JpegPieces> jpeg; // strips or tiles of JPEG data, decoded under the JPEG watch
};

// libtiff's RGBA reader premultiplies, but for grey with an unassociated
// alpha, which it leaves as stored.
void premultiply(quint32 *pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        const quint32 p = pixels[i];
        const quint32 a = p >> 24;
        const auto times = [a](quint32 v) { return (v * a + 127) / 255; };
        pixels[i] = (a << 24) | (times((p >> 16) & 0xFF) << 16) | (times((p >> 8) & 0xFF) << 8) | times(p & 0xFF);
    }
}

quint32 toByte(double v)
{
    return v >= 1 ? 255 : v > 0 ? quint32(v * 255 + 0.5) : 0;
}

// One row of float samples as premultiplied pixels in libtiff's order
// (0xAABBGGRR), as the averager takes them.
template <typename Float>
void floatRow(const FloatSamples &f, const uchar *row, int width, quint32 *out)
{
    const auto *samples = reinterpret_cast<const Float *>(row);
    for (int x = 0; x < width; ++x, samples += f.samples) {
        const double a = f.alpha ? std::clamp(double(samples[f.samples - 1]), 0.0, 1.0) : 1.0;
        const auto channel = [&](int i) {
            double v = double(samples[i]);
            if (f.whiteIsZero)
                v = 1 - v;
            if (!f.associated)
                v *= a;
            return toByte(std::min(v, a));
        };
        const quint32 r = channel(0);
        const quint32 g = f.colour ? channel(1) : r;
        const quint32 b = f.colour ? channel(2) : r;
        out[x] = (toByte(a) << 24) | (b << 16) | (g << 8) | r;
    }
}

// The float layouts read here, or why not.
std::optional<FloatSamples> floatSamples(TIFF *tif, QString *whyNot)
{
    uint16_t bits = 0;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    FloatSamples f;
    f.samples = samples;
    f.bits = bits;
    f.colour = photometric == PHOTOMETRIC_RGB;
    f.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = f.colour ? 3 : 1;
    f.alpha = samples == colours + 1;
    f.associated = f.alpha && extraCount > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if ((bits != 32 && bits != 64) || (!grey && !f.colour) || samples < colours || samples > colours + 1
        || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tif)) {
        *whyNot = QStringLiteral("floating point samples other than 32 or 64 bits of grey or RGB, in strips, "
                                 "one plane (%1 bits, %2 samples, photometric %3)")
                      .arg(bits)
                      .arg(samples)
                      .arg(photometric);
        return std::nullopt;
    }
    return f;
}

// The page's resolution, as Qt's reader gives it.
void setResolution(TIFF *tif, QImage &image)
{
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    float x = 0;
    float y = 0;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) || x <= 0 || y <= 0)
        return;
    const double perMeter = unit == RESUNIT_CENTIMETER ? 100 : unit == RESUNIT_INCH ? 100 / 2.54 : 0;
    if (perMeter > 0 && x * perMeter < INT_MAX && y * perMeter < INT_MAX) {
        image.setDotsPerMeterX(qRound(x * perMeter));
        image.setDotsPerMeterY(qRound(y * perMeter));
    }
}

} // namespace

// libtiff's handle over the bytes at one page, and its RGBA reader once begun.
struct TiffPictureReader::Handle {
    explicit Handle(const QByteArray &bytes) : file{bytes.constData(), toff_t(bytes.size())}
    {
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        // Every buffer libtiff allocates is costed and reserved first: one
        // larger than the whole budget is no honest page's.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(ImageMemoryBudget::process().capacity()));
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &error);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
        tif = TIFFClientOpenExt("picture", "r", &file, readFile, writeFile, seekFile, closeFile, sizeOfFile,
                                mapFile, unmapFile, options);
        TIFFOpenOptionsFree(options);
    }
    ~Handle()
    {
        if (begun)
            TIFFRGBAImageEnd(&rgba);
        if (tif)
            TIFFClose(tif);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    MemoryFile file;
    TIFF *tif = nullptr;
    TIFFRGBAImage rgba{};
    bool begun = false;
    QString error;
    Layout layout;
};

namespace {

// What libjpeg holds for the JPEG data of each strip or tile (one at a
// time), read from their own headers after the tables the page shares.
qint64 jpegCoefficients(TIFF *tif, const QByteArray &bytes, qint64 worstPerStrip)
{
    uint32_t tablesLength = 0;
    void *tables = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesLength, &tables))
        tables = nullptr;
    const QByteArrayView shared =
        tables ? QByteArrayView(static_cast<const char *>(tables), qsizetype(tablesLength)) : QByteArrayView();
    const qint64 count = TIFFIsTiled(tif) ? qint64(TIFFNumberOfTiles(tif)) : qint64(TIFFNumberOfStrips(tif));
    if (count > kJpegStripsRead)
        return worstPerStrip;
    qint64 most = 0;
    for (qint64 i = 0; i < count; ++i) {
        int error = 0;
        const quint64 offset = TIFFGetStrileOffsetWithErr(tif, uint32_t(i), &error);
        const quint64 length = TIFFGetStrileByteCountWithErr(tif, uint32_t(i), &error);
        if (error || offset >= quint64(bytes.size()) || length == 0)
            continue; // libtiff refuses it when it comes to it
        const qsizetype available = qsizetype(std::min<quint64>(length, quint64(bytes.size()) - offset));
        const std::optional<qint64> held =
            jpegStreamCoefficientBytes(shared, QByteArrayView(bytes).sliced(qsizetype(offset), available));
        most = std::max(most, held.value_or(0));
    }
    return most;
}

// A JPEG-compressed page's strips or tiles, each decoded here under the
// JPEG watch at the scale the answer needs, into the samples libtiff's codec
// would give (converted from YCbCr where the RGBA reader asks it to), which
// the RGBA reader's own routines then turn into pixels. Strips of every
// sample go to the averager a row at a time; tiles and separate planes a
// band of pieces at a time. Old-style JPEG stays with libtiff: its codec
// writes the one scan header itself, so a strip costs one pass.
class JpegStrips {
public:
    JpegStrips(TiffPictureReader::Handle &open, const QByteArray &bytes, int eighths)
        : m_tif(open.tif), m_rgba(open.rgba), m_bytes(bytes), m_pieces(*open.layout.jpeg),
          m_decoder(tables(open.tif), pictureBlocks(m_pieces))
    {
        m_pieces.frame.eighths = eighths;
        m_width = JpegPieces::scaled(m_rgba.width, eighths);
        m_height = JpegPieces::scaled(m_rgba.height, eighths);
        m_pieceSize = QSize(JpegPieces::scaled(m_pieces.frame.segment.width(), eighths),
                            JpegPieces::scaled(m_pieces.frame.segment.height(), eighths));
        m_rowBytes = qsizetype(m_pieceSize.width()) * m_pieces.frame.components;
        m_line.assign(size_t(m_rowBytes), 0);
        if (!m_pieces.rowByRow()) {
            m_planeBytes = m_rowBytes * m_pieceSize.height();
            m_buffer.assign(size_t(m_planeBytes) * size_t(m_pieces.planes), 0);
        }
        m_band.assign(size_t(m_width) * size_t(m_pieces.rowByRow() ? 1 : m_pieceSize.height()), 0);
    }

    // The size the rows come at.
    QSize size() const { return {m_width, m_height}; }

    // Every row of the page at its scale into `take`, in order.
    bool read(const std::function<void(quint32 *)> &take, QString *why)
    {
        if (m_rgba.bitspersample != 8) {
            *why = QStringLiteral("damaged TIFF: JPEG data of %1-bit samples").arg(m_rgba.bitspersample);
            return false;
        }
        const int eighths = m_pieces.frame.eighths;
        const int width = int(m_rgba.width);
        const int height = int(m_rgba.height);
        const int pieceRows = m_pieces.frame.segment.height();
        for (int y = 0; y < height; y += pieceRows) {
            const int rows = std::min(pieceRows, height - y);
            const int top = JpegPieces::scaled(y, eighths);
            const int bandRows = JpegPieces::scaled(y + rows, eighths) - top;
            if (m_pieces.rowByRow()) {
                const auto put = [&](int, const uchar *line) {
                    m_rgba.put.contig(&m_rgba, m_band.data(), 0, uint32_t(top), uint32_t(m_width), 1, 0, 0,
                                      const_cast<uchar *>(line));
                    take(m_band.data());
                };
                if (!decodePiece(0, y, 0, rows, y + rows >= height, put, why))
                    return false;
                continue;
            }
            const int across = m_pieces.tiled ? m_pieces.frame.segment.width() : width;
            for (int x = 0; x < width; x += across) {
                if (!decodePlanes(x, y, rows, why))
                    return false;
                const int left = JpegPieces::scaled(x, eighths);
                const int w = std::min(m_pieceSize.width(), m_width - left);
                put(m_band.data() + left, left, top, w, bandRows, m_pieceSize.width() - w, m_width - w);
            }
            for (int r = 0; r < bandRows; ++r)
                take(m_band.data() + size_t(r) * size_t(m_width));
        }
        return true;
    }

private:
    // The blocks of all the page's strips or tiles.
    static qint64 pictureBlocks(const JpegPieces &pieces)
    {
        const JpegStripFrame &frame = pieces.frame;
        const qint64 each = std::max<qint64>(1, jpegFrameBlocks(frame.segment, frame.components, frame.sampling));
        return std::min(pieces.count, std::numeric_limits<qint64>::max() / each) * each;
    }

    static QByteArrayView tables(TIFF *tif)
    {
        uint32_t length = 0;
        void *tables = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_JPEGTABLES, &length, &tables) || !tables)
            return {};
        return QByteArrayView(static_cast<const char *>(tables), qsizetype(length));
    }

    // The piece at (x, y) of plane `plane`, its rows into `take`.
    bool decodePiece(int plane, int y, int x, int rows, bool last, const std::function<void(int, const uchar *)> &take,
                     QString *why)
    {
        const uint32_t strile = m_pieces.tiled ? TIFFComputeTile(m_tif, uint32_t(x), uint32_t(y), 0, uint16_t(plane))
                                               : TIFFComputeStrip(m_tif, uint32_t(y), uint16_t(plane));
        int error = 0;
        const quint64 offset = TIFFGetStrileOffsetWithErr(m_tif, strile, &error);
        const quint64 length = TIFFGetStrileByteCountWithErr(m_tif, strile, &error);
        const quint64 size = quint64(m_bytes.size());
        if (error || length == 0 || offset > size || length > size - offset) {
            *why = QStringLiteral("damaged TIFF: its strip %1 lies outside the file").arg(strile + 1);
            return false;
        }
        JpegStripFrame frame = m_pieces.frame;
        frame.mayBeTaller = last && !m_pieces.tiled;
        return m_decoder.decode(QByteArrayView(m_bytes).sliced(qsizetype(offset), qsizetype(length)), frame, rows,
                                m_line.data(), m_rowBytes, take, why);
    }

    // The strip or tile at (x, y) of each plane the RGBA reader takes, into
    // the band of pieces.
    bool decodePlanes(int x, int y, int rows, QString *why)
    {
        const int planes = m_pieces.contig ? 1 : m_pieces.colours + (m_rgba.alpha ? 1 : 0);
        if (planes > m_pieces.planes) {
            *why = QStringLiteral("damaged TIFF: its planes do not match its samples");
            return false;
        }
        for (int p = 0; p < planes; ++p) {
            uchar *plane = m_buffer.data() + size_t(p) * size_t(m_planeBytes);
            const auto keep = [&](int r, const uchar *line) {
                std::memcpy(plane + size_t(r) * size_t(m_rowBytes), line, size_t(m_rowBytes));
            };
            if (!decodePiece(p, y, x, rows, y + rows >= int(m_rgba.height), keep, why))
                return false;
        }
        return true;
    }

    void put(quint32 *to, int x, int y, int w, int rows, int fromSkew, int toSkew)
    {
        uchar *p0 = m_buffer.data();
        if (m_pieces.contig) {
            m_rgba.put.contig(&m_rgba, to, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(rows), fromSkew, toSkew, p0);
            return;
        }
        // As the RGBA reader hands planes over: grey as all three.
        uchar *p1 = m_pieces.colours == 1 ? p0 : p0 + m_planeBytes;
        uchar *p2 = m_pieces.colours == 1 ? p0 : p0 + 2 * m_planeBytes;
        uchar *alpha = m_rgba.alpha ? p0 + m_pieces.colours * m_planeBytes : nullptr;
        m_rgba.put.separate(&m_rgba, to, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(rows), fromSkew, toSkew, p0,
                            p1, p2, alpha);
    }

    TIFF *m_tif;
    TIFFRGBAImage &m_rgba;
    const QByteArray &m_bytes;
    JpegPieces m_pieces;
    JpegStripDecoder m_decoder;
    int m_width = 0; // scaled
    int m_height = 0;
    QSize m_pieceSize; // scaled
    qsizetype m_rowBytes = 0;
    qsizetype m_planeBytes = 0;
    std::vector<uchar> m_line;
    std::vector<uchar> m_buffer;
    std::vector<quint32> m_band;
};

// The shape of a JPEG-compressed page's strips or tiles, from its tags and
// what the RGBA reader makes of them.
JpegPieces jpegPieces(TIFF *tif, const TIFFRGBAImage &rgba, int stripRows)
{
    JpegPieces pieces;
    pieces.tiled = TIFFIsTiled(tif);
    pieces.contig = rgba.isContig;
    pieces.planes = rgba.isContig ? 1 : rgba.samplesperpixel;
    JpegStripFrame &frame = pieces.frame;
    frame.components = rgba.isContig ? rgba.samplesperpixel : 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    frame.toRgb = rgba.isContig && photometric == PHOTOMETRIC_YCBCR;
    if (frame.toRgb) {
        uint16_t h = 1;
        uint16_t v = 1;
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
        frame.sampling = QSize(h, v);
    }
    if (pieces.tiled) {
        uint32_t w = 0;
        uint32_t h = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &h);
        frame.segment = QSize(int(std::min<uint32_t>(w, INT_MAX / 4)), int(std::min<uint32_t>(h, INT_MAX / 4)));
        pieces.scalable = frame.segment.width() % 8 == 0 && frame.segment.height() % 8 == 0;
    } else {
        frame.segment = QSize(int(rgba.width), stripRows);
        pieces.scalable = stripRows % 8 == 0 || stripRows >= int(rgba.height);
    }
    pieces.colours = rgba.photometric == PHOTOMETRIC_MINISWHITE || rgba.photometric == PHOTOMETRIC_MINISBLACK
                             || rgba.photometric == PHOTOMETRIC_PALETTE
                         ? 1
                         : 3;
    pieces.count = pieces.tiled ? qint64(TIFFNumberOfTiles(tif)) : qint64(TIFFNumberOfStrips(tif));
    return pieces;
}

// Rows read one at a time where libtiff can (strips of packed samples), or
// else in bands of a strip's or a tile's height, so each strip or tile is
// decoded once. Every size is libtiff's own.
bool layOut(TiffPictureReader::Handle &open, const QByteArray &bytes)
{
    TIFF *tif = open.tif;
    const TIFFRGBAImage &rgba = open.rgba;
    Layout &layout = open.layout;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    uint16_t subH = 1;
    uint16_t subV = 1;
    if (rgba.photometric == PHOTOMETRIC_YCBCR)
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &subH, &subV);
    const bool subsampled = subH != 1 || subV != 1;
    const qint64 planes = rgba.isContig ? 1 : rgba.samplesperpixel;
    const qint64 row32 = qint64(rgba.width) * 4;
    qint64 decoded = 0;
    if (TIFFIsTiled(tif)) {
        uint32_t tileRows = 0;
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileRows);
        layout.bandRows = int(std::clamp<uint32_t>(tileRows, 1, rgba.height));
        // A row of tiles, each plane's for separate planes.
        decoded = TIFFTileSize64(tif) * planes;
    } else if (rgba.isContig && !subsampled && compression != COMPRESSION_OJPEG && compression != COMPRESSION_JPEG) {
        layout.scanlines = true;
        decoded = TIFFScanlineSize64(tif);
    } else {
        uint32_t stripRows = rgba.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
        layout.bandRows = int(std::clamp<uint32_t>(stripRows, 1, rgba.height));
        // One strip of each plane at once for separate planes.
        decoded = TIFFVStripSize64(tif, uint32_t(layout.bandRows)) * planes;
    }
    if (decoded <= 0)
        return false;
    layout.bandBytes = decoded + row32 * layout.bandRows;
    layout.mono = layout.scanlines && rgba.bitspersample == 1 && rgba.samplesperpixel == 1
                  && (rgba.photometric == PHOTOMETRIC_MINISWHITE || rgba.photometric == PHOTOMETRIC_MINISBLACK);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    layout.rawCopy = fillOrder != FILLORDER_MSB2LSB;
    if (compression == COMPRESSION_JPEG) {
        layout.jpeg = jpegPieces(tif, rgba, layout.bandRows);
        const qint64 strip = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
        // Coefficients take two bytes a sample.
        layout.jpegCoefficients = jpegCoefficients(tif, bytes, strip * 2 * planes);
    }
    return true;
}

} // namespace

TiffPictureReader::TiffPictureReader() = default;
TiffPictureReader::~TiffPictureReader() = default;

bool TiffPictureReader::open(const QByteArray &bytes, int page, PictureFailure *failure)
{
    m_bytes = &bytes;
    m_tiff = std::make_unique<Handle>(bytes);
    TIFF *tif = m_tiff->tif;
    const auto damaged = [&](const QString &fallback) {
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged TIFF: ") + (m_tiff->error.isEmpty() ? fallback : m_tiff->error));
    };
    if (!tif)
        return damaged(QStringLiteral("libtiff could not read it"));
    m_pages = int(std::clamp<tdir_t>(TIFFNumberOfDirectories(tif), 1, kMaxTiffPages));
    if (page < 0 || page >= m_pages || (page > 0 && !TIFFSetDirectory(tif, tdir_t(page))))
        return damaged(QStringLiteral("it has no page %1").arg(page + 1));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0)
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (exceedsOuterBound(width, height))
        return failTooLarge(failure, width, height);
    const QSize size{int(width), int(height)};
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    m_header.stored = size;
    m_header.turn = transformationOf(orientation);

    char message[1024] = {};
    if (TIFFRGBAImageOK(tif, message) && TIFFRGBAImageBegin(&m_tiff->rgba, tif, 1, message)) {
        m_tiff->begun = true;
        m_header.alpha = m_tiff->rgba.alpha != 0; // libtiff's reading of the extra samples
        // Rows come as stored; the gate turns the answer by the orientation.
        m_tiff->rgba.orientation = ORIENTATION_TOPLEFT;
        m_tiff->rgba.req_orientation = ORIENTATION_TOPLEFT;
        if (m_tiff->rgba.width != width || m_tiff->rgba.height != height || !layOut(*m_tiff, bytes))
            return damaged(QStringLiteral("its strips do not match its size"));
        // Judged from the tags before any strip is decoded, as a plain
        // JPEG's scans are from its header.
        const std::optional<JpegPieces> &jpeg = m_tiff->layout.jpeg;
        if (jpeg && !jpegSetUpWithinBound(jpeg->count, jpeg->frame))
            return failWith(failure, ImageRefusal::Kind::damaged, jpegSetUpOverBound(), size);
        return true;
    }
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) {
        QString whyNot;
        Layout &layout = m_tiff->layout;
        layout.floats = floatSamples(tif, &whyNot);
        if (!layout.floats)
            return failWith(failure, ImageRefusal::Kind::notAPicture,
                            QStringLiteral("a TIFF layout the app does not read: ") + whyNot, size);
        const qint64 scanline = TIFFScanlineSize64(tif);
        if (scanline < qint64(width) * layout.floats->samples * (layout.floats->bits / 8))
            return damaged(QStringLiteral("its rows do not match its size"));
        m_header.alpha = layout.floats->alpha;
        layout.scanlines = true;
        layout.bandBytes = scanline + qint64(width) * 4;
        uint16_t predictor = PREDICTOR_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
        if (predictor == PREDICTOR_FLOATINGPOINT)
            layout.bandBytes += scanline; // libtiff undoes it through a copy of the row
        uint16_t fillOrder = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
        layout.rawCopy = fillOrder != FILLORDER_MSB2LSB;
        return true;
    }
    // libtiff says "Sorry, can not handle ..." of a layout it does not read,
    // anything else of a directory that contradicts itself.
    const QString reason = m_tiff->error.isEmpty() ? QString::fromUtf8(message) : m_tiff->error;
    if (reason.startsWith(QLatin1String("Sorry")) || reason.startsWith(QLatin1String("Can not handle")))
        return failWith(failure, ImageRefusal::Kind::notAPicture,
                        QStringLiteral("a TIFF layout the app does not read: ") + reason, size);
    return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("damaged TIFF: ") + reason, size);
}

PicturePlan TiffPictureReader::plan(QSize to) const
{
    const Layout &layout = m_tiff->layout;
    const qint64 out = qint64(to.width()) * to.height() * 4;
    QSize read = m_header.stored;
    qint64 band = layout.bandBytes;
    if (layout.jpeg) {
        const int eighths = layout.jpeg->eighthsFor(read, to);
        band = layout.jpeg->readingBytes(read, eighths);
        read = QSize(JpegPieces::scaled(read.width(), eighths), JpegPieces::scaled(read.height(), eighths));
    }
    const qint64 reading = band + codecBytes(m_tiff->tif, m_header.stored.width()) + layout.jpegCoefficients
                           + BoxAverager::workingBytes(read, to) + (layout.rawCopy ? m_bytes->size() : 0);
    return {reading + out, layout.jpegCoefficients};
}

std::optional<QImage> TiffPictureReader::read(QSize to, PictureFailure *failure)
{
    return readBands(to, failure);
}

std::optional<QImage> TiffPictureReader::readBands(QSize to, PictureFailure *failure)
{
    const auto fail = [&](const QString &reason) -> std::optional<QImage> {
        failWith(failure, ImageRefusal::Kind::damaged,
                 QStringLiteral("damaged TIFF: ")
                     + (m_tiff->error.isEmpty() ? (reason.isEmpty() ? QStringLiteral("libtiff could not read it") : reason)
                                                : m_tiff->error),
                 m_header.stored);
        return std::nullopt;
    };
    const Layout &layout = m_tiff->layout;
    const int width = m_header.stored.width();
    const int height = m_header.stored.height();
    TIFFRGBAImage &rgba = m_tiff->rgba;
    TIFF *tif = m_tiff->tif;
    const bool unassociated = rgba.alpha == EXTRASAMPLE_UNASSALPHA
                             && (rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE);
    std::optional<JpegStrips> jpeg;
    if (layout.jpeg)
        jpeg.emplace(*m_tiff, *m_bytes, layout.jpeg->eighthsFor(m_header.stored, to));
    BoxAverager averager(jpeg ? jpeg->size() : m_header.stored, to, BoxAverager::Order::abgr);
    if (!averager.isValid())
        throw std::bad_alloc();
    std::vector<quint32> band(jpeg ? 0 : size_t(width) * size_t(layout.bandRows));
    if (jpeg) {
        QString why;
        const auto take = [&](quint32 *row) {
            if (unassociated)
                premultiply(row, jpeg->size().width());
            averager.addRow(row);
        };
        if (!jpeg->read(take, &why)) {
            failWith(failure, ImageRefusal::Kind::damaged, why, m_header.stored);
            return std::nullopt;
        }
    } else if (layout.scanlines) {
        std::vector<uchar> row(size_t(TIFFScanlineSize64(tif)));
        const bool whiteIsZero = rgba.photometric == PHOTOMETRIC_MINISWHITE;
        const quint32 ink[2] = {whiteIsZero ? 0xFFFFFFFFu : 0xFF000000u, whiteIsZero ? 0xFF000000u : 0xFFFFFFFFu};
        for (int y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, row.data(), uint32_t(y), 0) < 0)
                return fail({});
            if (layout.floats) {
                if (layout.floats->bits == 64)
                    floatRow<double>(*layout.floats, row.data(), width, band.data());
                else
                    floatRow<float>(*layout.floats, row.data(), width, band.data());
                averager.addRow(band.data());
                continue;
            }
            if (layout.mono) {
                averager.addMonoRow(row.data(), true, ink);
                continue;
            }
            rgba.put.contig(&rgba, band.data(), 0, uint32_t(y), uint32_t(width), 1, 0, 0, row.data());
            if (unassociated)
                premultiply(band.data(), width);
            averager.addRow(band.data());
        }
    } else {
        for (int y = 0; y < height; y += layout.bandRows) {
            const int rows = std::min(layout.bandRows, height - y);
            rgba.row_offset = y;
            if (!TIFFRGBAImageGet(&rgba, band.data(), uint32_t(width), uint32_t(rows)))
                return fail({});
            for (int r = 0; r < rows; ++r) {
                quint32 *line = band.data() + size_t(r) * size_t(width);
                if (unassociated)
                    premultiply(line, width);
                averager.addRow(line);
            }
        }
    }
    QImage out = averager.finish();
    uint32_t iccLength = 0;
    void *icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(icc), iccLength));
        if (space.isValid())
            out.setColorSpace(space);
    }
    setResolution(tif, out);
    return out;
}

} // namespace zuvo
