// Draws the app's own artwork at build time: the forty tool pictures (a
// rounded square in the tool's colour as a gradient, a soft sheet and a
// white glyph), the logo, the wordmark and the sign-in pictures.
//   artgen <out-dir> <icon-font.ttf> <roboto-black.ttf> <roboto-bold.ttf>
#include "ui/toolcatalogtable.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include <cstdio>

namespace {

// Side length in pixels of every tool picture; the pictures are square, which the UiKit test
// checks.
constexpr int kToolSize = 192;

// Linear blend of each channel: t = 0 gives a and t = 1 gives b. fromRgbF's default alpha makes
// the result opaque whatever the inputs' alpha.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QPainterPath roundedSquare(qreal size, qreal radius)
{
    QPainterPath path;
    // Both radii are absolute pixels, not percentages.
    path.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    return path;
}

// A page with its top-right corner folded, as the quiet backdrop of glyphs.
QPainterPath sheet(const QRectF &r, qreal fold)
{
    // The outline runs clockwise and cuts a triangle of side fold off the top-right corner: top
    // edge, diagonal, right edge, bottom edge.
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
    // The glyph is drawn twice: first in the shadow colour shifted down by 3% of its size (2.88 px
    // at 96), then in white on top, so only a thin shadow shows below.
    QFont font(family);
    // The pixel size is truncated to a whole number.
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
    // Filling with transparent first keeps everything outside the clip at alpha 0, which the
    // corner-pixel check relies on.
    QImage image(kToolSize, kToolSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The corner radius is 0.24 * 192 = 46.08 px.
    const QPainterPath shape = roundedSquare(s, s * 0.24);
    // Clipping to the rounded square keeps the gloss rectangle and glyph from spilling into the
    // corners.
    p.setClipPath(shape);

    const QColor base = QColor::fromRgb(row.rgb);
    // The diagonal gradient runs from a tint 28% toward white, through the plain colour at 55%, to
    // a shade 22% toward black.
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

    // 0.24 + 0.52 + 0.24 and 0.17 + 0.66 + 0.17 both make 1, so the sheet is centred both ways.
    const QRectF page(s * 0.24, s * 0.17, s * 0.52, s * 0.66);
    // The fold is 0.12 * 192 = 23.04 px, and alpha 42 keeps the sheet faint behind the glyph.
    p.fillPath(sheet(page, s * 0.12), QColor(255, 255, 255, 42));

    // The icon key is name:style; only the name before the first colon is drawn as text in the
    // icon family.
    const QString glyph = QString::fromLatin1(row.icon).section(QLatin1Char(':'), 0, 0);
    drawGlyph(p, iconFamily, glyph, QRectF(0, 0, s, s), s * 0.5, QColor(0, 0, 0, 50));
    // The painter is ended before the image is returned, so all painting is complete when the
    // image is used.
    p.end();
    return image;
}

QImage logo(const QString &blackFamily)
{
    // The logo is 512 px square and unclipped; every shape lies inside the rounded square.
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
    // The triangle fills the cut-off corner with a pale tint, forming the folded flap.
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
    // Raising the box's top by 5% of s (25.6 px) moves the centred Z down.
    p.drawText(page.adjusted(0, s * 0.05, 0, 0), Qt::AlignCenter, QStringLiteral("Z"));
    p.end();
    return image;
}

QImage wordmark(const QString &blackFamily, const QString &boldFamily)
{
    // Both fonts use int(104 * 0.78) = 81 px.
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
    // The width is the sum of the two advances plus 4 px, rounded up.
    const qreal width = a.horizontalAdvance(first) + b.horizontalAdvance(second) + 4;
    QImage image(int(std::ceil(width)), h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The text spans from baseline - ascent to baseline + descent, so this baseline centres that
    // span on h / 2.
    const qreal baseline = h * 0.5 + (a.ascent() - a.descent()) / 2;
    p.setFont(name);
    p.setPen(QColor(0xE6, 0x21, 0x29));
    // The name starts 1 px in, and the rest starts right after its advance.
    p.drawText(QPointF(1, baseline), first);
    p.setFont(rest);
    p.setPen(QColor(0x80, 0x80, 0x8A)); // readable on the light and the dark theme
    p.drawText(QPointF(1 + a.horizontalAdvance(first), baseline), second);
    p.end();
    return image;
}

// The plain "G" of the sign-in button: our own mark, a bold blue letter.
QImage googleMark(const QString &blackFamily)
{
    // An 80 px square with a 76 px letter centred in it.
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(blackFamily);
    font.setWeight(QFont::Black);
    font.setPixelSize(76);
    p.setFont(font);
    p.setPen(QColor(0x3B, 0x7B, 0xF2));
    p.drawText(QRectF(0, 0, 80, 80), Qt::AlignCenter, QStringLiteral("G"));
    p.end();
    return image;
}

// The hero panel's picture: a laptop showing a document beside a browser
// window, in light lines and the brand red on a transparent ground.
QImage accountHero(const QString &boldFamily)
{
    // Layers are painted back to front: browser, then laptop, then the sheet, then the check mark
    // on top.
    const int w = 760, h = 500;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xF7, 0xE9, 0xEB), red(0xE5, 0x20, 0x2A), soft(0xFF, 0xFF, 0xFF, 24);

    // Browser window behind.
    const QRectF browser(380, 40, 340, 250);
    // The browser outline uses the ink colour at alpha 150 over a near-transparent white fill.
    p.setPen(QPen(QColor(ink.red(), ink.green(), ink.blue(), 150), 4));
    p.setBrush(soft);
    p.drawRoundedRect(browser, 22, 22);
    p.drawLine(QPointF(browser.left(), browser.top() + 46), QPointF(browser.right(), browser.top() + 46));
    // Three dots 22 apart sit at y + 23, the middle of the 46 px title bar.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(browser.left() + 28 + 22 * i, browser.top() + 23), 6, 6);
    p.setBrush(QColor(ink.red(), ink.green(), ink.blue(), 60));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(browser.left() + 30 + 98 * i, browser.top() + 80, 82, 70), 12, 12);
    p.drawRoundedRect(QRectF(browser.left() + 30, browser.top() + 170, 280, 14), 7, 7);
    p.drawRoundedRect(QRectF(browser.left() + 30, browser.top() + 196, 190, 14), 7, 7);

    // Laptop in front.
    const QRectF screen(60, 150, 420, 270);
    // The screen and the trapezoid base share this ink outline and dark fill.
    p.setPen(QPen(ink, 5));
    p.setBrush(QColor(0x22, 0x22, 0x2B));
    p.drawRoundedRect(screen, 20, 20);
    QPainterPath base;
    base.moveTo(20, 430);
    base.lineTo(520, 430);
    base.lineTo(500, 462);
    base.lineTo(40, 462);
    base.closeSubpath();
    p.drawPath(base);

    // The document on its screen.
    const QRectF sheetBox(200, 180, 140, 190);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPath(sheet(sheetBox, 30));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(sheetBox.left() + 14, sheetBox.top() + 16, 58, 26), 7, 7);
    QFont font(boldFamily); // the system's font would vary by machine and by licence
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(sheetBox.left() + 14, sheetBox.top() + 16, 58, 26), Qt::AlignCenter, QStringLiteral("PDF"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC9, 0xC9, 0xD2));
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(sheetBox.left() + 14, sheetBox.top() + 62 + 22 * i, i == 4 ? 60 : 112, 9), 4, 4);

    // A check mark: the work stays on the device.
    p.setBrush(QColor(0x3D, 0xD6, 0x8C));
    // A green disc of radius 34 with a white round-capped tick drawn over it.
    p.drawEllipse(QPointF(400, 330), 34, 34);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(384, 330), QPointF(396, 342), QPointF(418, 318)});
    p.end();
    return image;
}

QString familyOf(const QString &file)
{
    // A failed load gives an id with no families, so the tool exits with status 1 instead of
    // drawing in a fallback font.
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "artgen: cannot load %s\n", qPrintable(file));
        std::exit(1);
    }
    return families.first();
}

// The format comes from the .png suffix; a failure is reported but does not stop the run.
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
    // The offscreen platform is set before QGuiApplication exists, so the tool runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name plus four arguments makes 5.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: artgen <out-dir> <icon-font> <roboto-black> <roboto-bold>\n");
        return 2;
    }
    const QDir out(args[1]);
    // mkpath creates both out-dir and its tools folder if either is missing.
    out.mkpath(QStringLiteral("tools"));
    const QString icons = familyOf(args[2]);
    const QString black = familyOf(args[3]);
    const QString bold = familyOf(args[4]);

    bool ok = true;
    // The &= keeps saving the remaining files after a failure; any failure makes the exit status
    // 1.
    for (const zuvo::ToolRow &row : zuvo::kToolRows)
        ok &= save(toolPicture(row, icons), out.filePath(QStringLiteral("tools/%1.png").arg(QString::fromLatin1(row.picture))));
    const QImage mark = logo(black);
    ok &= save(mark, out.filePath(QStringLiteral("logo.png")));
    // The thumbnailer's badge at the common sizes is under 128 px wide:
    // decoding the 512 px logo for it took a fifth of a small thumbnail.
    ok &= save(mark.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
               out.filePath(QStringLiteral("logo-128.png")));
    ok &= save(wordmark(black, bold), out.filePath(QStringLiteral("wordmark.png")));
    ok &= save(googleMark(black), out.filePath(QStringLiteral("google_g.png")));
    ok &= save(accountHero(bold), out.filePath(QStringLiteral("account_hero.png")));
    return ok ? 0 : 1;
}
