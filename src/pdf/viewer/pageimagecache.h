#pragma once

#include <QHash>
#include <QImage>
#include <QSize>

#include <list>

namespace zuvo::pdf {

// Which image: a document (one id per load), a 0-based page, a pixel size.
struct PageImageKey {
    quint64 document = 0;
    int page = 0;
    QSize pixels;

    bool operator==(const PageImageKey &) const = default;
};
size_t qHash(const PageImageKey &key, size_t seed = 0);

// Rendered page images, least recently used first out, bounded by the bytes
// of their pixels. Not thread-safe: the interface thread owns it.
class PageImageCache {
public:
    explicit PageImageCache(qint64 budgetBytes);

    qint64 budget() const { return m_budget; }
    // Evicts at once down to the new budget.
    void setBudget(qint64 bytes);

    // Stores `image` as the most recent and evicts the least recent ones
    // beyond the budget. An image larger than the whole budget is not kept
    // (returns false).
    bool insert(const PageImageKey &key, const QImage &image);

    // The exact image, marked as just used; null when absent.
    QImage find(const PageImageKey &key);
    bool contains(const PageImageKey &key) const { return m_index.contains(key); }

    // The page's image whose width is nearest to `pixels`' (a finer one wins
    // a tie), to show scaled while the exact one renders; null when the
    // page has none. Does not count as a use.
    QImage nearest(quint64 document, int page, QSize pixels) const;

    void clear();
    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_entries.size()); }

private:
    struct Entry {
        PageImageKey key;
        QImage image;
    };
    void evictTo(qint64 bytes);

    qint64 m_budget;
    qint64 m_bytes = 0;
    std::list<Entry> m_entries; // most recent first
    QHash<PageImageKey, std::list<Entry>::iterator> m_index;
};

} // namespace zuvo::pdf
