#pragma once

#include <QString>

namespace zuvo::thumbnails {

// The largest file a thumbnail is made of.
inline constexpr qint64 kMaxInputBytes = qint64(512) << 20;

// A PDF file opened for reading and checked on its own descriptor: regular,
// not empty, at most the cap. The engine reads from it as it needs, never
// past size(), so a file that grows afterwards changes nothing and a large
// file is never read whole. Move-only; closes the file when it goes.
class ThumbnailInput {
public:
    // Never blocks on a FIFO or a device: they are refused, as are
    // directories, empty files and files larger than `maxBytes`. Throws
    // ThumbnailError.
    explicit ThumbnailInput(const QString &path, qint64 maxBytes = kMaxInputBytes);
    ThumbnailInput(ThumbnailInput &&other) noexcept;
    ThumbnailInput &operator=(ThumbnailInput &&other) noexcept;
    ThumbnailInput(const ThumbnailInput &) = delete;
    ThumbnailInput &operator=(const ThumbnailInput &) = delete;
    ~ThumbnailInput();

    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; } // as checked when opened

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace zuvo::thumbnails
