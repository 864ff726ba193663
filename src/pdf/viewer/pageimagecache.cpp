/*
 * Keeps rendered page images in a list ordered most recent first, with a hash from key to list
 * iterator for lookups. m_bytes sums the pixel bytes of every entry, and evictTo() drops entries
 * from the back of the list until that sum fits.
 */
#include "pageimagecache.h"

#include <cstdlib>

namespace zuvo::pdf {

size_t qHash(const PageImageKey &key, size_t seed)
{
    return qHashMulti(seed, key.document, key.page, key.pixels.width(), key.pixels.height());
}

PageImageCache::PageImageCache(qint64 budgetBytes) : m_budget(budgetBytes) {}

void PageImageCache::setBudget(qint64 bytes)
{
    m_budget = bytes;
    evictTo(m_budget);
}

bool PageImageCache::insert(const PageImageKey &key, const QImage &image)
{
    // An image already under this key is removed first so its bytes are not counted twice; it
    // stays removed even when the new image is refused.
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_bytes -= it.value()->image.sizeInBytes();
        m_entries.erase(it.value());
        m_index.remove(key);
    }
    const qint64 size = image.sizeInBytes();
    if (size > m_budget)
        return false;
    // Room is made before adding: with a budget of 100, 80 held and a new image of 30, entries
    // leave from the back until at most 70 remain.
    evictTo(m_budget - size);
    m_entries.push_front({key, image});
    m_index.insert(key, m_entries.begin());
    m_bytes += size;
    return true;
}

QImage PageImageCache::find(const PageImageKey &key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return {};
    // splice moves the node to the front without copying it, so the iterator stored in m_index
    // still points at it.
    m_entries.splice(m_entries.begin(), m_entries, it.value()); // iterators stay valid
    return m_entries.front().image;
}

QImage PageImageCache::nearest(quint64 document, int page, QSize pixels) const
{
    const Entry *best = nullptr;
    for (const Entry &e : m_entries) {
        if (e.key.document != document || e.key.page != page)
            continue;
        if (!best) {
            best = &e;
            continue;
        }
        const int d = std::abs(e.key.pixels.width() - pixels.width());
        const int bestD = std::abs(best->key.pixels.width() - pixels.width());
        // Only widths are compared; at an equal distance the wider image wins.
        if (d < bestD || (d == bestD && e.key.pixels.width() > best->key.pixels.width()))
            best = &e;
    }
    return best ? best->image : QImage();
}

void PageImageCache::clear()
{
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void PageImageCache::evictTo(qint64 bytes)
{
    while (m_bytes > bytes && !m_entries.empty()) {
        const Entry &last = m_entries.back();
        m_bytes -= last.image.sizeInBytes();
        m_index.remove(last.key);
        m_entries.pop_back();
    }
}

} // namespace zuvo::pdf
