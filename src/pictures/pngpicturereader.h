#pragma once

#include "picturereader.h"

#include <QIODevice>
#include <QList>

// PNG read by Qt's reader over libpng. Its chunks are walked (never searched
// as text) before libpng sees them: each must lie inside the file, critical
// ones match their CRC, the file reaches IEND, and only the ancillary chunks
// the answer is made from are passed on, read in place. IHDR and a tRNS
// chunk give what Qt's decoder answers.
namespace zuvo {

class PngPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

    struct Span {
        qint64 begin;
        qint64 end;
    };

private:
    // The file's bytes with the chunks left out skipped: no copy of them.
    class KeptChunks : public QIODevice {
    public:
        void setSpans(const QByteArray *bytes, QList<Span> spans);
        bool isSequential() const override { return false; }
        qint64 size() const override;

    protected:
        qint64 readData(char *data, qint64 maxSize) override;
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        const QByteArray *m_bytes = nullptr;
        QList<Span> m_spans;
        QList<qint64> m_ends; // where each span ends in what is read
    };

    // Bits a pixel of what Qt's decoder answers.
    int decodedBits() const;
    // Qt reads an 8-bit colour PNG without alpha or a transparent colour,
    // not interlaced, row by row into a smaller size.
    bool scalesWhileReading() const;

    KeptChunks m_kept;
    QtPictureDecoder m_decoder; // reads m_kept: declared after it, gone before it
    int m_depth = 0;
    int m_colourType = 0;
    int m_interlace = 0;
    bool m_transparentColour = false; // a kept tRNS chunk
    qint64 m_iccBytes = 0;
};

} // namespace zuvo
