#include "gifpicturereader.h"

#include "boxaverager.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zuvo {

namespace {

// An LZW code is at most 12 bits and stands for at most 4,096 pixels, so a
// GIF's image data holds at most 4096 x 8 / 12 pixels a byte.
constexpr qint64 kGifPixelsPerByte = 2731;
// giflib's own state: its LZW tables, stack and block buffer.
constexpr qint64 kGiflibStateBytes = 32 << 10;
// What Qt's decoder wrote for an index past the colour table.
constexpr QRgb kQtTransparent = 0x00ffffff;

// The file's bytes as giflib reads them, from `pos` on.
struct GifSource {
    const QByteArray *bytes = nullptr;
    qsizetype pos = 0;
};

int readFromBytes(GifFileType *gif, GifByteType *to, int wanted)
{
    auto *source = static_cast<GifSource *>(gif->UserData);
    const qsizetype n = std::clamp<qsizetype>(source->bytes->size() - source->pos, 0, wanted);
    std::memcpy(to, source->bytes->constData() + source->pos, size_t(n));
    source->pos += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

GifFile openGif(GifSource *source)
{
    int error = 0;
    return GifFile(DGifOpen(source, readFromBytes, &error));
}

// giflib keeps a copy of every descriptor it reads, with its colour table:
// an animation of many frames with tables of their own would hold them
// all, and only the first frame is ever drawn.
void forgetSavedImages(GifFileType *gif)
{
    for (int i = 0; i < gif->ImageCount; ++i) {
        GifFreeMapObject(gif->SavedImages[i].ImageDesc.ColorMap);
        gif->SavedImages[i].ImageDesc.ColorMap = nullptr;
    }
    gif->ImageCount = 0;
}

// Where Qt's decoder put each decoded row of a frame: in order, or in the
// four interlace passes, with its own turns for frames past the screen's
// bottom or under five rows high, which real files show as Qt drew them.
class QtRowOrder {
public:
    QtRowOrder(QRect frame, QSize screen, bool interlaced)
        : m_top(frame.top()), m_bottom(std::max(0, std::min(frame.top() + frame.height(), screen.height()) - 1)),
          m_screenHeight(screen.height()), m_pass(interlaced ? 1 : 0), m_y(frame.top()),
          m_out(frame.left() >= screen.width() || frame.top() >= screen.height()), m_leftOut(frame.left() >= screen.width())
    {
    }

    // The screen row the next decoded row goes to, -1 for none.
    int row() const { return !m_out && m_y < m_screenHeight ? m_y : -1; }
    int bottom() const { return m_bottom; }
    // After a row: the rows below it that Qt filled with a copy of it
    // while the later passes were to come (1..this, none when 0).
    int copiesBelow() const
    {
        if (m_out)
            return 0;
        static constexpr int kCopies[] = {0, 7, 3, 1, 0};
        return std::max(0, std::min(kCopies[m_pass], m_bottom - m_y));
    }

    void next()
    {
        m_out = m_leftOut || m_y >= m_screenHeight;
        if (m_out)
            return;
        switch (m_pass) {
        case 0:
            ++m_y;
            break;
        case 1:
            m_y += 8;
            if (m_y > m_bottom) {
                m_pass = 2;
                m_y = m_top + 4;
                if (m_y > m_bottom) {
                    m_y = m_top + 2;
                    if (m_y > m_bottom) {
                        m_pass = 0;
                        m_y = m_top + 1;
                    }
                }
            }
            break;
        case 2:
            m_y += 8;
            if (m_y > m_bottom) {
                m_pass = 3;
                m_y = m_top + 2;
                if (m_y > m_bottom) {
                    m_y = m_top + 1;
                }
            }
            break;
        case 3:
            m_y += 4;
            if (m_y > m_bottom) {
                m_pass = 4;
                m_y = m_top + 1;
            }
            break;
        default:
            m_y += 2;
        }
        if (m_y >= m_screenHeight)
            m_out = true;
    }

private:
    int m_top;
    int m_bottom;
    int m_screenHeight;
    int m_pass;
    int m_y;
    bool m_out;
    bool m_leftOut;
};

} // namespace

std::optional<GifCanvas> readGifCanvas(const QByteArray &bytes)
{
    if (!(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return std::nullopt;
    GifSource source{&bytes, 0};
    const GifFile gif = openGif(&source);
    if (!gif)
        return std::nullopt;
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    GifCanvas canvas;
    canvas.include(screenWidth, screenHeight);
    int transparent = -1; // the last graphic control's, before the first frame
    for (bool more = true; more;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            const qsizetype at = source.pos;
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                break;
            forgetSavedImages(gif.get());
            const GifImageDesc &frame = gif->Image;
            canvas.addFrame(frame.Left, frame.Top, frame.Width, frame.Height);
            // Image data: sub-blocks up to an empty one.
            qint64 imageData = 0;
            int codeSize = 0;
            GifByteType *block = nullptr;
            bool whole = DGifGetCode(gif.get(), &codeSize, &block) != GIF_ERROR;
            while (whole && block) {
                imageData += block[0];
                whole = DGifGetCodeNext(gif.get(), &block) != GIF_ERROR;
            }
            if (canvas.frames == 1) {
                // Qt's decoder paints the screen, or up to the first frame's
                // far edges where the screen states a side of 0.
                canvas.painted = QSize(screenWidth > 0 ? screenWidth : frame.Left + frame.Width,
                                       screenHeight > 0 ? screenHeight : frame.Top + frame.Height);
                canvas.firstFramePixels = qint64(frame.Width) * frame.Height;
                canvas.firstFrameCodable = imageData * kGifPixelsPerByte;
                canvas.firstFrameAt = at;
                canvas.transparentIndex = transparent;
                canvas.interlaced = frame.Interlace;
            }
            more = whole && canvas.frames <= kMaxAnimationFrames;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            more = DGifGetExtension(gif.get(), &code, &block) != GIF_ERROR;
            if (more && block && code == GRAPHICS_EXT_FUNC_CODE && canvas.frames == 0 && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : -1;
            while (more && block)
                more = DGifGetExtensionNext(gif.get(), &block) != GIF_ERROR;
        } else {
            more = false; // the trailer, or bytes no decoder reads on from
        }
    }
    if (canvas.frames == 0)
        return std::nullopt;
    return canvas;
}

bool GifPictureReader::open(const QByteArray &bytes, int, PictureFailure *failure)
{
    const std::optional<GifCanvas> canvas = readGifCanvas(bytes);
    if (!canvas || canvas->painted.isEmpty())
        return failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
    if (!canvas->accept(failure))
        return false;
    // A real frame's data codes every pixel of its rectangle.
    if (canvas->firstFramePixels > kPixelsAlwaysAllowed && canvas->firstFramePixels > canvas->firstFrameCodable)
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged GIF: its first frame's image data cannot hold %1 pixels")
                            .arg(canvas->firstFramePixels),
                        canvas->painted);
    m_bytes = &bytes;
    m_canvas = *canvas;
    m_header.stored = canvas->painted;
    // Without a transparent colour in its graphic control every pixel is opaque.
    m_header.alpha = canvas->transparentIndex >= 0;
    return true;
}

PicturePlan GifPictureReader::plan(QSize to) const
{
    const QSize screen = m_header.stored;
    // giflib's state and a decoded row of the frame; an interlaced frame's
    // rows come in four passes, so its indices (a byte a pixel, within the
    // screen) are held whole, at full size whatever the answer's size.
    const QRect drawn = m_canvas.first & QRect(QPoint(), screen);
    const qint64 interlaced = m_canvas.interlaced ? qint64(drawn.width()) * drawn.height() + drawn.height() : 0;
    const qint64 decoding = kGiflibStateBytes + m_canvas.first.width() + interlaced;
    const qint64 out = qint64(to.width()) * to.height() * 4;
    // The answer at the screen's size is painted in place; a smaller one is
    // averaged from the screen a row at a time.
    const qint64 composing = to == screen ? 0 : AnimationCanvas::composingBytes(screen, to);
    return {out + composing + decoding, interlaced};
}

std::optional<QImage> GifPictureReader::read(QSize to, PictureFailure *failure)
{
    const auto damaged = [failure] {
        failWith(failure, ImageRefusal::Kind::damaged, QStringLiteral("could not decode the picture: damaged GIF"));
        return std::nullopt;
    };
    GifSource source{m_bytes, 0};
    const GifFile gif = openGif(&source);
    if (!gif)
        return damaged();
    // The screen and its colour table are read again (a few bytes), then
    // giflib goes on from the first frame, which open() found.
    source.pos = m_canvas.firstFrameAt;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return damaged();
    forgetSavedImages(gif.get());

    const QSize screen = m_header.stored;
    const GifImageDesc &desc = gif->Image;
    const QRect frame(desc.Left, desc.Top, desc.Width, desc.Height);
    const int transparent = m_canvas.transparentIndex;
    // Qt painted a GIF without a transparent colour opaque, whatever its
    // colours' alpha, and one with it with its alpha.
    const auto shown = [transparent](QRgb c) { return qPremultiply(transparent >= 0 ? c : c | 0xff000000u); };
    quint32 colours[256];
    const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    for (int i = 0; i < 256; ++i) {
        QRgb c = 0;
        if (map)
            c = i < map->ColorCount ? qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue)
                                    : kQtTransparent;
        if (i == transparent)
            c &= kQtTransparent;
        colours[i] = shown(c);
    }
    // Where the first frame does not cover the screen, Qt filled it with
    // the transparent colour, or else the background of the screen's table.
    QRgb background = 0;
    if (frame != QRect(QPoint(), screen)) {
        if (transparent >= 0) {
            background = kQtTransparent;
        } else if (const ColorMapObject *global = gif->SColorMap) {
            const int i = gif->SBackGroundColor;
            background = i < global->ColorCount
                             ? qRgb(global->Colors[i].Red, global->Colors[i].Green, global->Colors[i].Blue)
                             : kQtTransparent;
        }
    }
    const quint32 ground = shown(background);

    const QRect drawn = frame & QRect(QPoint(), screen);
    const bool atScreenSize = to == screen;
    QImage answer;
    std::optional<BoxAverager> averager; // holds the smaller answer
    std::vector<quint32> screenRow;
    if (atScreenSize) {
        answer = QImage(to, QImage::Format_ARGB32_Premultiplied);
        if (answer.isNull())
            throw std::bad_alloc();
    } else {
        averager.emplace(screen, to);
        if (!averager->isValid())
            throw std::bad_alloc();
        screenRow.resize(size_t(screen.width()));
    }
    // Paints screen row `y` from the frame's indices (none: the ground).
    int emitted = 0;
    const auto emitRow = [&](const uchar *indices) {
        quint32 *row = atScreenSize ? reinterpret_cast<quint32 *>(answer.scanLine(emitted)) : screenRow.data();
        std::fill_n(row, screen.width(), ground);
        if (indices) {
            for (int x = 0; x < drawn.width(); ++x)
                row[drawn.left() + x] = colours[indices[x]];
        }
        if (!atScreenSize)
            averager->addRow(row);
        ++emitted;
    };

    std::vector<GifPixelType> line(size_t(std::max(1, frame.width())));
    const uchar *lineInDrawn = line.data() + (drawn.left() - frame.left());
    QtRowOrder order(frame, screen, desc.Interlace);
    if (drawn.isEmpty()) {
        // Nothing of the frame is on the screen.
    } else if (!desc.Interlace) {
        // Rows come in order: each goes out as it is decoded.
        while (emitted < drawn.top())
            emitRow(nullptr);
        for (int r = 0; r < frame.height() && order.row() >= 0; ++r) {
            if (DGifGetLine(gif.get(), line.data(), frame.width()) == GIF_ERROR)
                break; // a cut or damaged frame shows the rows it holds, as Qt showed it
            emitRow(lineInDrawn);
            order.next();
        }
    } else {
        // The frame's indices within the screen, and which rows were painted.
        std::vector<uchar> indices(size_t(drawn.width()) * size_t(drawn.height()));
        std::vector<bool> painted(size_t(drawn.height()), false);
        const auto rowAt = [&](int y) { return indices.data() + size_t(y - drawn.top()) * size_t(drawn.width()); };
        for (int r = 0; r < frame.height(); ++r) {
            if (DGifGetLine(gif.get(), line.data(), frame.width()) == GIF_ERROR)
                break;
            const int y = order.row();
            if (y >= 0 && y <= drawn.bottom()) {
                std::memcpy(rowAt(y), lineInDrawn, size_t(drawn.width()));
                painted[size_t(y - drawn.top())] = true;
                // Qt copied each row down over those a later pass fills,
                // but not in a GIF with a transparent colour.
                if (transparent < 0) {
                    for (int i = 1; i <= order.copiesBelow(); ++i) {
                        std::memcpy(rowAt(y + i), rowAt(y), size_t(drawn.width()));
                        painted[size_t(y + i - drawn.top())] = true;
                    }
                }
            }
            order.next();
        }
        while (emitted < drawn.top())
            emitRow(nullptr);
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            emitRow(painted[size_t(y - drawn.top())] ? rowAt(y) : nullptr);
    }
    while (emitted < screen.height())
        emitRow(nullptr);
    if (!atScreenSize)
        answer = averager->finish();
    return answer;
}

} // namespace zuvo
