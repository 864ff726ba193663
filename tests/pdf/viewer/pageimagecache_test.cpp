/*
 * Tests PageImageCache, a byte-budgeted store of page images keyed by document, page and size.
 * When the budget is exceeded the least recently used images go. An image larger than the budget
 * is refused, and inserting the same key again replaces the entry. nearest picks the closest size
 * of one page of one document. A 10 by 10 RGB32 image is 400 bytes, so the budgets below count
 * whole images.
 */
#include "pdf/viewer/pageimagecache.h"

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {
// 10 x 10 RGB32 = 400 bytes.
QImage image(int width = 10) { return QImage(width, 10, QImage::Format_RGB32); }
// Document 1, the given page, and a size matching image(width).
PageImageKey key(int page, int width = 10) { return {1, page, QSize(width, 10)}; }
} // namespace

TEST(PageImageCache, EvictsTheLeastRecentlyUsedByBytes)
{
    // 1200 = 3 * 400.
    PageImageCache cache(1200); // three images
    for (int page = 0; page < 3; ++page)
        ASSERT_TRUE(cache.insert(key(page), image()));
    EXPECT_EQ(cache.bytes(), 1200);
    // A find counts as use, so page 0 moves to the newest place.
    EXPECT_FALSE(cache.find(key(0)).isNull()); // page 0 used: page 1 is now the oldest
    cache.insert(key(3), image());
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_FALSE(cache.contains(key(1)));
    EXPECT_TRUE(cache.contains(key(2)));
    EXPECT_TRUE(cache.contains(key(3)));
    EXPECT_EQ(cache.bytes(), 1200);

    // 20 by 10 is 800 bytes. With 1200 already held, pages 2 and 0 are dropped, oldest first, to
    // get from 2000 back down to 1200, leaving page 3 and the new image.
    cache.insert(key(4, 20), image(20)); // 800 bytes push out the two oldest
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.bytes(), 1200);
    EXPECT_TRUE(cache.contains(key(3)));

    // At 800 only the new 800-byte image fits, so page 3 goes.
    cache.setBudget(800);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.contains(key(4, 20)));
}

TEST(PageImageCache, KeepsNothingLargerThanTheBudgetAndReplacesSameKey)
{
    PageImageCache cache(500);
    // 800 bytes exceed the 500 budget: insert returns false and stores nothing.
    EXPECT_FALSE(cache.insert(key(0, 20), image(20)));
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
    cache.insert(key(1), image());
    // The same key again replaces the entry, so count and bytes stay at one image.
    cache.insert(key(1), image());
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.bytes(), 400);
}

TEST(PageImageCache, NearestScaleOfTheSamePageOnly)
{
    PageImageCache cache(1 << 20);
    cache.insert(key(0, 10), image(10));
    cache.insert(key(0, 40), image(40));
    cache.insert({2, 0, QSize(25, 10)}, image(25)); // another document
    cache.insert(key(1, 25), image(25));            // another page
    // The 30 wide request is 10 from 40 and 20 from 10, so the 40 wide image wins; images of
    // another document or page never count.
    EXPECT_EQ(cache.nearest(1, 0, QSize(30, 10)).width(), 40);
    EXPECT_EQ(cache.nearest(1, 0, QSize(12, 10)).width(), 10);
    // 25 is 15 away from both 10 and 40.
    EXPECT_EQ(cache.nearest(1, 0, QSize(25, 10)).width(), 40) << "a tie goes to the finer image";
    // Page 5 has no image at any size, so the result is null.
    EXPECT_TRUE(cache.nearest(1, 5, QSize(25, 10)).isNull());
}
