// Writes the starting corpus of each fuzz target, all made by code: our own
// test fixtures (pages, rotation, links, annotations, forms, text, AES-128
// and AES-256 by qpdf), the hostile files of the tests, and Office files
// from our own exporter.
//
//   zuvo_fuzz_seeds <corpus root>   -> <root>/pdf, <root>/office, <root>/operations

#include "officeexport.h"
#include "support/fixtures.h"
#include "support/formfixtures.h"
#include "support/hostilefixtures.h"
#include "support/pagefixtures.h"
#include "support/textfixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuvo_fuzz_seeds <corpus root>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QByteArray plain = fixtures::simple(3);
    const QList<std::pair<QString, QByteArray>> pdfs{
        {"simple", plain},
        {"mixed", fixtures::mixed()},
        {"form", fixtures::form()},
        {"linked", fixtures::linked(3)},
        {"photo", fixtures::photoAndText()},
        {"text", fixtures::textPages({{595.28, 841.89, 90, {{72, 700, 12, "The quick brown fox"}}}})},
        {"aes256", fixtures::encrypted(plain, "secret", "owner", 256)},
        {"aes128", fixtures::encrypted(plain, "secret", "owner", 128)},
        {"owner-only", fixtures::encrypted(plain, "", "owner", 256)},
        {"huge-count", fixtures::hugePageCount()},
        {"parent-loop", fixtures::parentLoop()},
        {"widgets", fixtures::manyWidgets(50)},
        {"sparse", fixtures::hugeObjectNumber()},
        {"coarse-pattern", fixtures::coarsePattern()},
    };
    bool ok = true;
    for (const auto &[name, bytes] : pdfs) {
        ok = write(root + "/pdf", name + ".pdf", bytes) && ok;
        ok = write(root + "/operations", name + ".pdf", bytes) && ok;
    }
    // The office target reads the kind from the first byte: 0 txt, 1 md,
    // 2 docx, 3 xlsx, 4 pptx.
    const QStringList pages{QStringLiteral("Title\n\nA first paragraph of text.\n- a point"),
                            QStringLiteral("Second page\tcol 2\tcol 3")};
    const QList<std::pair<QString, QByteArray>> office{
        {"txt", QByteArray(1, 0) + zuvo::buildPlainText(pages).toUtf8()},
        {"md", QByteArray(1, 1) + zuvo::buildMarkdown(pages).toUtf8()},
        {"docx", QByteArray(1, 2) + zuvo::buildDocx(pages)},
        {"xlsx", QByteArray(1, 3) + zuvo::buildXlsx(zuvo::tableRowsFrom(pages))},
        {"pptx", QByteArray(1, 4) + zuvo::buildPptx({{fixtures::jpeg({16, 12}, Qt::red, Qt::blue), 400, 300}})},
        {"nested-docx", QByteArray(1, 2) + fixtures::nestedDocx(20)},
        {"nested-xlsx", QByteArray(1, 3) + fixtures::nestedXlsx(20)},
    };
    for (const auto &[name, bytes] : office)
        ok = write(root + "/office", name, bytes) && ok;
    return ok ? 0 : 1;
}
