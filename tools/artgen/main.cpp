// Draws the app's own artwork at build time: the forty tool pictures (a
// rounded square in the tool's colour as a gradient, a soft sheet and a
// white glyph), the logo and the wordmark.
//   artgen <out-dir> <icon-font.ttf> <roboto-black.ttf> <roboto-bold.ttf>
#include "core/toolcatalogtable.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include <cstdio>

namespace {

constexpr int kToolSize = 192;

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QPainterPath roundedSquare(qreal size, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    return path;
}

// A page with its top-right corner folded, as the quiet backdrop of glyphs.
QPainterPath sheet(const QRectF &r, qreal fold)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

void drawGlyph(QPainter &p, const QString &family, const QString &glyph, const QRectF &box, qreal size,
               const QColor &shadow)
{
    QFont font(family);
    font.setPixelSize(int(size));
    p.setFont(font);
    p.setPen(shadow);
    p.drawText(box.translated(0, size * 0.03), Qt::AlignCenter, glyph);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, glyph);
}

QImage toolPicture(const zuvo::ToolRow &row, const QString &iconFamily)
{
    const qreal s = kToolSize;
    QImage image(kToolSize, kToolSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath shape = roundedSquare(s, s * 0.24);
    p.setClipPath(shape);

    const QColor base = QColor::fromRgb(row.rgb);
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, mix(base, Qt::white, 0.28));
    fill.setColorAt(0.55, base);
    fill.setColorAt(1, mix(base, Qt::black, 0.22));
    p.fillPath(shape, fill);

    // Light falling from the top left.
    QRadialGradient gloss(QPointF(s * 0.18, s * 0.1), s * 0.75);
    gloss.setColorAt(0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, s, s), gloss);

    const QRectF page(s * 0.24, s * 0.17, s * 0.52, s * 0.66);
    p.fillPath(sheet(page, s * 0.12), QColor(255, 255, 255, 42));

    const QString glyph = QString::fromLatin1(row.icon).section(QLatin1Char(':'), 0, 0);
    drawGlyph(p, iconFamily, glyph, QRectF(0, 0, s, s), s * 0.5, QColor(0, 0, 0, 50));
    p.end();
    return image;
}

QImage logo(const QString &blackFamily)
{
    const qreal s = 512;
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedSquare(s, s * 0.24);
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, QColor(0xF2, 0x4A, 0x50));
    fill.setColorAt(1, QColor(0xB8, 0x14, 0x1B));
    p.fillPath(shape, fill);

    const QRectF page(s * 0.23, s * 0.16, s * 0.54, s * 0.68);
    const qreal fold = s * 0.15;
    p.fillPath(sheet(page, fold), Qt::white);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.fillPath(corner, QColor(0xF5, 0xB5, 0xB8));

    QFont font(blackFamily);
    font.setWeight(QFont::Black);
    font.setPixelSize(int(s * 0.42));
    p.setFont(font);
    p.setPen(QColor(0xE6, 0x21, 0x29));
    p.drawText(page.adjusted(0, s * 0.05, 0, 0), Qt::AlignCenter, QStringLiteral("Z"));
    p.end();
    return image;
}

QImage wordmark(const QString &blackFamily, const QString &boldFamily)
{
    const int h = 104;
    QFont name(blackFamily);
    name.setWeight(QFont::Black);
    name.setPixelSize(int(h * 0.78));
    QFont rest(boldFamily);
    rest.setWeight(QFont::Bold);
    rest.setPixelSize(int(h * 0.78));
    const QString first = QStringLiteral("Zuvo");
    const QString second = QStringLiteral(" PDF Desk");
    const QFontMetricsF a(name), b(rest);
    const qreal width = a.horizontalAdvance(first) + b.horizontalAdvance(second) + 4;
    QImage image(int(std::ceil(width)), h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal baseline = h * 0.5 + (a.ascent() - a.descent()) / 2;
    p.setFont(name);
    p.setPen(QColor(0xE6, 0x21, 0x29));
    p.drawText(QPointF(1, baseline), first);
    p.setFont(rest);
    p.setPen(QColor(0x80, 0x80, 0x8A)); // readable on the light and the dark theme
    p.drawText(QPointF(1 + a.horizontalAdvance(first), baseline), second);
    p.end();
    return image;
}

QString familyOf(const QString &file)
{
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "artgen: cannot load %s\n", qPrintable(file));
        std::exit(1);
    }
    return families.first();
}

bool save(const QImage &image, const QString &path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: artgen <out-dir> <icon-font> <roboto-black> <roboto-bold>\n");
        return 2;
    }
    const QDir out(args[1]);
    out.mkpath(QStringLiteral("tools"));
    const QString icons = familyOf(args[2]);
    const QString black = familyOf(args[3]);
    const QString bold = familyOf(args[4]);

    bool ok = true;
    for (const zuvo::ToolRow &row : zuvo::kToolRows)
        ok &= save(toolPicture(row, icons), out.filePath(QStringLiteral("tools/%1.png").arg(QString::fromLatin1(row.picture))));
    ok &= save(logo(black), out.filePath(QStringLiteral("logo.png")));
    ok &= save(wordmark(black, bold), out.filePath(QStringLiteral("wordmark.png")));
    return ok ? 0 : 1;
}
