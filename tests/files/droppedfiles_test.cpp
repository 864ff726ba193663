/*
 * Checks droppedLocalFiles, which keeps only the local-file URLs whose last path component ends in
 * one of the listed extensions, compared in any case, and returns their paths in drop order. Each
 * table row gives the dropped URLs, the extensions, the expected paths and a reason printed on
 * failure.
 */
#include "files/droppedfiles.h"

#include <gtest/gtest.h>

using namespace zuvo;

TEST(DroppedLocalFiles, KeepsLocalFilesOfTheListedTypesInDropOrder)
{
    // Builds file URLs; the remote case uses a plain QUrl so it keeps its own scheme.
    auto local = [](const char *p) { return QUrl::fromLocalFile(p); };
    const QStringList pdf{"pdf"};
    const struct {
        QList<QUrl> dropped;
        QStringList extensions;
        QStringList kept;
        const char *why;
    } cases[] = {
        {{local("/d/a.txt"), local("/d/B.PDF"), local("/d/c.pdf")}, pdf, {"/d/B.PDF", "/d/c.pdf"}, "any case, in order"},
        {{local("/d/x.png"), local("/d/y.docx")}, pdf, {}, "other types are skipped"},
        {{local("/d/.pdf")}, pdf, {}, "a leading dot is no extension"},
        {{local("/d/a.pdf.txt"), local("/d/v1.2.pdf")}, pdf, {"/d/v1.2.pdf"}, "the last dot counts"},
        {{local("/d/folder.pdf/readme")}, pdf, {}, "only the last path component"},
        {{QUrl("https://example.org/a.pdf"), local("/d/b.pdf")}, pdf, {"/d/b.pdf"}, "remote files are skipped"},
        {{local("/d/p.JPG"), local("/d/q.webp"), local("/d/r.pdf")}, {"jpg", "webp"}, {"/d/p.JPG", "/d/q.webp"},
         "several types"},
        {{}, pdf, {}, "nothing dropped"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(droppedLocalFiles(c.dropped, c.extensions), c.kept) << c.why;
}
