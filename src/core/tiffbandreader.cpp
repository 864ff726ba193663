/*
 * Reads a TIFF's first page from memory through libtiff's client callbacks and averages it down as
 * it goes, so only one row or band is held at a time. OpenTiff opens the bytes and begins
 * libtiff's RGBA reader. layoutOf then chooses between reading single scanlines and reading bands
 * of a strip's or tile's height, and refuses any band larger than the cap. planTiffBands repeats
 * that opening and layout to cost a read without decoding anything. readTiffBands decodes each row
 * or band to 32-bit pixels and feeds them to BoxAverager, then attaches the ICC profile and the
 * resolution.
 */
#include "tiffbandreader.h"

#include "boxaverager.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

namespace zuvo {

namespace {

// A band (libtiff's decoded strip or tiles and their 32-bit form) is at most
// this; a layout that needs more is read whole by Qt, within the budget.
constexpr qint64 kBandBytesCap = 32LL << 20;
// libjpeg's rows, zlib's window, the fax and LZW tables: a generous bound.
qint64 codecBytes(qint64 width) { return width * 128 + (1LL << 20); }

// The handle libtiff hands back to every callback. The data is borrowed from the caller's
// QByteArray, so those bytes must outlive the OpenTiff.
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
    // Reads are clamped to what remains. With size 100, pos 90 and count 32, it copies 10 bytes
    // and pos becomes 100, so the next read returns 0.
    const toff_t n = std::min<toff_t>(toff_t(count), file->size - file->pos);
    std::memcpy(buffer, file->data + file->pos, size_t(n));
    file->pos += n;
    return tmsize_t(n);
}

// Opened read-only, so writes report zero bytes.
tmsize_t writeFile(thandle_t, void *, tmsize_t) { return 0; }

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(handle);
    // The base is the current position for SEEK_CUR, the size for SEEK_END, and the start
    // otherwise.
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
    // A nonzero return marks the message as handled, so libtiff's global handler is not called as
    // well.
    return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// libtiff's handle over the bytes, and its RGBA reader once begun.
class OpenTiff {
public:
    // Any early return leaves begun false, and every caller checks begun before using tif or rgba.
    explicit OpenTiff(const QByteArray &bytes) : m_file{bytes.constData(), toff_t(bytes.size())}
    {
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        // No single libtiff allocation may exceed the band cap, so an oversized strip or tile
        // fails here instead of being allocated.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kBandBytesCap);
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &error);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
        tif = TIFFClientOpenExt("picture", "r", &m_file, readFile, writeFile, seekFile, closeFile, sizeOfFile,
                                mapFile, unmapFile, options);
        TIFFOpenOptionsFree(options);
        if (!tif)
            return;
        char message[1024] = {};
        // A reason already caught by keepFirstError wins over the RGBA reader's own message.
        if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba, tif, 1, message)) {
            if (error.isEmpty())
                error = QString::fromUtf8(message);
            return;
        }
        begun = true;
        // Rows come as stored; the gate turns the answer by the orientation.
        rgba.orientation = ORIENTATION_TOPLEFT;
        rgba.req_orientation = ORIENTATION_TOPLEFT;
    }
    // The RGBA reader is ended before the handle it reads from is closed.
    ~OpenTiff()
    {
        if (begun)
            TIFFRGBAImageEnd(&rgba);
        if (tif)
            TIFFClose(tif);
    }
    // The TIFF handle points at this object's own m_file, so a copy would share and double-close
    // it.
    OpenTiff(const OpenTiff &) = delete;
    OpenTiff &operator=(const OpenTiff &) = delete;

    TIFF *tif = nullptr;
    TIFFRGBAImage rgba{};
    bool begun = false;
    QString error;

private:
    MemoryFile m_file;
};

struct Layout {
    QSize size;
    bool scanlines = false; // else bands through the RGBA reader
    // Rows per decoding call in band mode; it stays 1 in scanline mode.
    int bandRows = 1;
    qint64 bandBytes = 0; // libtiff's decoded data and the band's 32-bit pixels
    bool mono = false;     // a bilevel row, averaged as its bits
    bool rawCopy = false;  // libtiff copies each strip to reverse its bits
};

// Rows read one at a time where libtiff can (strips of packed samples), or
// else in bands of a strip's or a tile's height, so each strip or tile is
// decoded once.
std::optional<Layout> layoutOf(OpenTiff &open)
{
    TIFF *tif = open.tif;
    const TIFFRGBAImage &rgba = open.rgba;
    // Each side must be 1 to 65535, which fits an int QSize and keeps width * 4 small.
    if (rgba.width == 0 || rgba.height == 0 || rgba.width > 65535 || rgba.height > 65535)
        return std::nullopt;
    Layout layout;
    layout.size = QSize(int(rgba.width), int(rgba.height));
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    uint16_t subH = 1;
    uint16_t subV = 1;
    if (rgba.photometric == PHOTOMETRIC_YCBCR)
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &subH, &subV);
    const bool subsampled = subH != 1 || subV != 1;
    // Separate planes are decoded one buffer per sample, so the decoded size is multiplied by the
    // sample count.
    const qint64 planes = rgba.isContig ? 1 : rgba.samplesperpixel;
    const qint64 row32 = qint64(rgba.width) * 4;
    qint64 decoded = 0;
    if (TIFFIsTiled(tif)) {
        uint32_t tileRows = 0;
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileRows);
        layout.bandRows = int(std::clamp<uint32_t>(tileRows, 1, rgba.height));
        decoded = TIFFTileSize64(tif) * planes;
    } else if (rgba.isContig && !subsampled && compression != COMPRESSION_OJPEG) {
        layout.scanlines = true;
        decoded = TIFFScanlineSize64(tif);
    } else {
        uint32_t stripRows = rgba.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
        layout.bandRows = int(std::clamp<uint32_t>(stripRows, 1, rgba.height));
        decoded = TIFFVStripSize64(tif, uint32_t(layout.bandRows)) * planes;
    }
    // For example, a width of 4000 with 256 x 256 contiguous 8-bit RGB tiles gives 196608 + 16000
    // * 256 = 4292608 bytes, under the 33554432-byte cap.
    layout.bandBytes = decoded + row32 * layout.bandRows;
    if (decoded <= 0 || layout.bandBytes > kBandBytesCap)
        return std::nullopt;
    // Only the scanline path takes 1-bit, one-sample grey as mono.
    layout.mono = layout.scanlines && rgba.bitspersample == 1 && rgba.samplesperpixel == 1
                  && (rgba.photometric == PHOTOMETRIC_MINISWHITE || rgba.photometric == PHOTOMETRIC_MINISBLACK);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    layout.rawCopy = fillOrder != FILLORDER_MSB2LSB;
    return layout;
}

// libtiff's RGBA reader premultiplies, but for grey with an unassociated
// alpha, which it leaves as stored.
void premultiply(quint32 *pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        const quint32 p = pixels[i];
        // For example, 0x80FF4020 has a = 128, so the channels become 128, (64 * 128 + 127) / 255
        // = 32 and 16, giving 0x80802010.
        const quint32 a = p >> 24;
        const auto times = [a](quint32 v) { return (v * a + 127) / 255; };
        pixels[i] = (a << 24) | (times((p >> 16) & 0xFF) << 16) | (times((p >> 8) & 0xFF) << 8) | times(p & 0xFF);
    }
}

// The page's resolution, as Qt's reader gives it.
void setResolution(TIFF *tif, QImage &image)
{
    // When the tag is absent, the unit stays inch.
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    float x = 0;
    float y = 0;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) || x <= 0 || y <= 0)
        return;
    // With no unit the factor is 0 and the image keeps its defaults. At 300 per inch, the result
    // is 300 * 39.37, or 11811 dots per metre.
    const double perMeter = unit == RESUNIT_CENTIMETER ? 100 : unit == RESUNIT_INCH ? 100 / 2.54 : 0;
    if (perMeter > 0 && x * perMeter < INT_MAX && y * perMeter < INT_MAX) {
        image.setDotsPerMeterX(qRound(x * perMeter));
        image.setDotsPerMeterY(qRound(y * perMeter));
    }
}

} // namespace

std::optional<TiffBandPlan> planTiffBands(const QByteArray &bytes, QSize to)
{
    OpenTiff open(bytes);
    if (!open.begun)
        return std::nullopt;
    const std::optional<Layout> layout = layoutOf(open);
    // Only downscaling is planned: an empty target, or one larger than the page on either side,
    // gives nothing.
    if (!layout || to.isEmpty() || to.width() > layout->size.width() || to.height() > layout->size.height())
        return std::nullopt;
    TiffBandPlan plan;
    plan.size = layout->size;
    // A page whose bits must be reversed is also costed at the full input size.
    plan.readingBytes = layout->bandBytes + codecBytes(layout->size.width())
                        + BoxAverager::workingBytes(layout->size, to) + (layout->rawCopy ? bytes.size() : 0);
    return plan;
}

std::optional<QImage> readTiffBands(const QByteArray &bytes, QSize to, QString *whyNot)
{
    const auto fail = [whyNot](const QString &reason) -> std::optional<QImage> {
        if (whyNot)
            *whyNot = reason.isEmpty() ? QStringLiteral("libtiff could not read it") : reason;
        return std::nullopt;
    };
    OpenTiff open(bytes);
    if (!open.begun)
        return fail(open.error);
    const std::optional<Layout> layout = layoutOf(open);
    if (!layout)
        return fail(QStringLiteral("its layout does not read in bands"));
    const int width = layout->size.width();
    const int height = layout->size.height();
    // An averager that is not valid is reported as an allocation failure, as the header promises.
    BoxAverager averager(layout->size, to, BoxAverager::Order::abgr);
    if (!averager.isValid())
        throw std::bad_alloc();
    TIFFRGBAImage &rgba = open.rgba;
    const bool unassociated = rgba.alpha == EXTRASAMPLE_UNASSALPHA
                             && (rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE);
    // Holds bandRows rows; the scanline path uses only the first row.
    std::vector<quint32> band(size_t(width) * size_t(layout->bandRows));
    if (layout->scanlines) {
        std::vector<uchar> row(size_t(TIFFScanlineSize64(open.tif)));
        const bool whiteIsZero = rgba.photometric == PHOTOMETRIC_MINISWHITE;
        // The bit value indexes ink: with MINISWHITE a 0 bit is white, and with MINISBLACK a 1 bit
        // is white.
        const quint32 ink[2] = {whiteIsZero ? 0xFFFFFFFFu : 0xFF000000u, whiteIsZero ? 0xFF000000u : 0xFFFFFFFFu};
        for (int y = 0; y < height; ++y) {
            // Rows are asked for in increasing order, which libtiff requires for compressed
            // strips.
            if (TIFFReadScanline(open.tif, row.data(), uint32_t(y), 0) < 0)
                return fail(open.error);
            if (layout->mono) {
                averager.addMonoRow(row.data(), true, ink);
                continue;
            }
            // Converts the one scanline just read through the RGBA reader's own converter into the
            // first row of band.
            rgba.put.contig(&rgba, band.data(), 0, uint32_t(y), uint32_t(width), 1, 0, 0, row.data());
            if (unassociated)
                premultiply(band.data(), width);
            averager.addRow(band.data());
        }
    } else {
        for (int y = 0; y < height; y += layout->bandRows) {
            // The last band may be short. With a height of 1000 and 256-row bands, bands start at
            // 0, 256, 512 and 768, and the last one holds 232 rows.
            const int rows = std::min(layout->bandRows, height - y);
            rgba.row_offset = y;
            if (!TIFFRGBAImageGet(&rgba, band.data(), uint32_t(width), uint32_t(rows)))
                return fail(open.error);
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
    // The profile is attached only when the tag is present and non-empty and Qt accepts it.
    if (TIFFGetField(open.tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(icc), iccLength));
        if (space.isValid())
            out.setColorSpace(space);
    }
    setResolution(open.tif, out);
    return out;
}

} // namespace zuvo
