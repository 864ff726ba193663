/*
 * Builds Office Open XML packages (spreadsheet, word-processing and presentation) and plain-text
 * or Markdown from page texts, then hands the parts to writeZip with the current time. XmlPart
 * writes each XML part straight into UTF-8 bytes and keeps a stack of open element names, so
 * callers must balance open and close. Small builders produce the content-types part, relationship
 * parts and the part bodies, with ids that must match across parts. Page text first goes through
 * _clean, which drops characters XML forbids. paragraphsOf then joins wrapped lines, cellsOf
 * splits lines into table cells, and cellNumber turns numeric-looking cells into numeric values.
 */
#include "officeexport.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace zuvo {
namespace {

const QString kContentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kPackageRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kSpreadsheetNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kPresentationNs = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

using Attributes = std::initializer_list<std::pair<QString, QString>>;

// One XML part written in a single line, declaration first, escaped as
// QXmlStreamWriter escapes, straight into UTF-8: that writer's device and
// per-call encoding took most of the time of a sheet of many cells. Element
// and attribute names are written as given, prefixes included.
class XmlPart {
public:
    // Every part begins with the declaration; nothing ever clears m_bytes, so an XmlPart builds
    // exactly one part.
    XmlPart() { m_bytes.append(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"); }

    // Any pending start tag is finished first. The new tag is left without its '>', so a close
    // that follows at once can write "/>" instead.
    XmlPart &open(const QString &name, Attributes attributes = {})
    {
        endStartTag();
        m_bytes.append('<');
        append(name, Escape::none);
        for (const auto &[key, value] : attributes) {
            m_bytes.append(' ');
            append(key, Escape::none);
            m_bytes.append("=\"");
            append(value, Escape::attribute);
            m_bytes.append('"');
        }
        // Pushed here and popped by close, which takes its end-tag name from the top.
        m_open.append(name);
        m_inStartTag = true;
        return *this;
    }
    // With nothing written in between, this always produces the self-closing form "<name .../>".
    XmlPart &leaf(const QString &name, Attributes attributes = {}) { return open(name, attributes).close(); }
    XmlPart &text(QStringView text)
    {
        endStartTag();
        append(text, Escape::text);
        return *this;
    }
    // There must be an open element: the stack top is read and removed without a check.
    XmlPart &close()
    {
        // Nothing was written since open, so the element becomes empty-element form.
        if (m_inStartTag) {
            m_bytes.append("/>");
            m_inStartTag = false;
        } else {
            m_bytes.append("</");
            append(m_open.last(), Escape::none);
            m_bytes.append('>');
        }
        m_open.removeLast();
        return *this;
    }

    // Returns the bytes as they stand. It does not check that every element was closed, but it
    // refuses a part into which a forbidden character was appended.
    ZipEntry entry(const QString &name)
    {
        if (m_invalid)
            throw std::runtime_error("cannot write " + name.toStdString());
        return {name, m_bytes};
    }

private:
    // none writes names raw; text escapes markup; attribute also escapes tab, LF and CR.
    enum class Escape { none, text, attribute };

    void endStartTag()
    {
        if (m_inStartTag) {
            m_bytes.append('>');
            m_inStartTag = false;
        }
    }

    // Markup characters as entities, and in attribute values the tab and
    // line breaks too, which a reader would otherwise turn into spaces.
    // Characters XML 1.0 forbids, unpaired surrogates included, make the
    // part invalid. Written through a pointer into room for the longest
    // outcome (six bytes a character, "&quot;"), then cut to what was used.
    void append(QStringView text, Escape escape)
    {
        const qsizetype n = text.size();
        const char16_t *s = text.utf16();
        const qsizetype start = m_bytes.size();
        // Worst case per UTF-16 unit is 6 bytes ("&quot;"). A BMP character needs at most 3 bytes,
        // and a surrogate pair writes 4 bytes for 2 units, so the room always suffices.
        m_bytes.resize(start + 6 * n);
        char *out = m_bytes.data() + start;
        const auto put = [&out](const char *literal, qsizetype length) {
            std::memcpy(out, literal, size_t(length));
            out += length;
        };
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = s[i];
            // For example, é (U+00E9) is below 0x800 and becomes the two bytes C3 A9.
            if (u >= 0x80) {
                if (u < 0x800) {
                    *out++ = char(0xC0 | (u >> 6));
                    *out++ = char(0x80 | (u & 0x3F));
                } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                    // ++i consumes the low surrogate, so the loop goes on after the pair.
                    const char32_t c = QChar::surrogateToUcs4(u, s[++i]);
                    *out++ = char(0xF0 | (c >> 18));
                    *out++ = char(0x80 | ((c >> 12) & 0x3F));
                    *out++ = char(0x80 | ((c >> 6) & 0x3F));
                    *out++ = char(0x80 | (c & 0x3F));
                } else if (QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
                    // The unit is dropped, and the flag makes entry throw later.
                    m_invalid = true;
                } else {
                    *out++ = char(0xE0 | (u >> 12));
                    *out++ = char(0x80 | ((u >> 6) & 0x3F));
                    *out++ = char(0x80 | (u & 0x3F));
                }
            } else if (escape == Escape::none || u > u'>') {
                *out++ = char(u);
            } else if (u == u'<') {
                // Markup escapes apply in both text and attributes; Escape::none skipped them
                // above.
                put("&lt;", 4);
            } else if (u == u'>') {
                put("&gt;", 4);
            } else if (u == u'&') {
                put("&amp;", 5);
            } else if (u == u'"') {
                put("&quot;", 6);
            } else if (u == u'\t' || u == u'\n' || u == u'\r') {
                // Inside text these are written raw. Inside attribute values they become
                // references, e.g. a tab becomes "&#9;" (4 bytes) and a LF "&#10;" (5 bytes).
                if (escape == Escape::text)
                    *out++ = char(u);
                else
                    put(u == u'\t' ? "&#9;" : u == u'\n' ? "&#10;" : "&#13;", u == u'\t' ? 4 : 5);
            } else if (u < 0x20) {
                // Any other control character below 0x20 is dropped and marks the part invalid.
                m_invalid = true;
            } else {
                *out++ = char(u);
            }
        }
        // Cuts the unused reserve back to the bytes actually written.
        m_bytes.truncate(out - m_bytes.constData());
    }

    // The whole part, declaration first, in UTF-8.
    QByteArray m_bytes;
    // Names of the elements still open, innermost last.
    QList<QString> m_open;
    // True while the last start tag still lacks its '>' or "/>".
    bool m_inStartTag = false;
    // Set by append on any character XML forbids; entry then throws.
    bool m_invalid = false;
};

QString num(long long v) { return QString::number(v); }

using Pairs = QList<std::pair<QString, QString>>;

// Fixed defaults for rels and xml come first, then extraDefaults, then one Override per part; part
// names carry a leading slash.
ZipEntry contentTypes(const Pairs &overrides, const Pairs &extraDefaults = {})
{
    XmlPart part;
    part.open(QStringLiteral("Types"), {{QStringLiteral("xmlns"), kContentTypesNs}});
    const auto addDefault = [&](const QString &extension, const QString &type) {
        part.leaf(QStringLiteral("Default"), {{QStringLiteral("Extension"), extension}, {QStringLiteral("ContentType"), type}});
    };
    addDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    addDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    for (const auto &[extension, type] : extraDefaults)
        addDefault(extension, type);
    for (const auto &[partName, type] : overrides)
        part.leaf(QStringLiteral("Override"), {{QStringLiteral("PartName"), partName}, {QStringLiteral("ContentType"), type}});
    // This close ends the Types root.
    return part.close().entry(QStringLiteral("[Content_Types].xml"));
}

struct Relationship {
    QString id;
    QString type; // the name after the officeDocument relationships namespace
    QString target;
};

// Each type is appended to kRelsNs with a slash, so "worksheet" becomes kRelsNs + "/worksheet".
ZipEntry relationships(const QString &name, const QList<Relationship> &list)
{
    XmlPart part;
    part.open(QStringLiteral("Relationships"), {{QStringLiteral("xmlns"), kPackageRelsNs}});
    for (const Relationship &r : list)
        part.leaf(QStringLiteral("Relationship"), {{QStringLiteral("Id"), r.id},
                                                   {QStringLiteral("Type"), kRelsNs + QLatin1Char('/') + r.type},
                                                   {QStringLiteral("Target"), r.target}});
    return part.close().entry(name);
}

QStringList linesOf(const QString &text)
{
    // Splitting on LF and chopping one trailing CR makes "a\r\nb" and "a\nb" both give ["a", "b"].
    // An empty text gives one empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool allowedInXml(char16_t u)
{
    // This rejects the C0 controls except tab, LF and CR, plus U+FFFE and U+FFFF. Surrogate units
    // pass here; XmlPart::append judges their pairing.
    return !((u <= 0x08) || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0xFFFE || u == 0xFFFF);
}

// \s of the regular expressions with Unicode properties: QChar's spaces
// and U+180E, which Unicode no longer counts as one.
bool separatorSpace(QChar c) { return c.isSpace() || c.unicode() == 0x180E; }

// The line's cells as a split by "\t+|\s{2,}" gives them, trimmed, empty
// ones dropped: a tab takes only the tabs after it, a gap of spaces takes
// tabs too. Cut by hand: the regular expression took three quarters of
// the time of building the rows.
QStringList cellsOf(QStringView line)
{
    // Example: "a\t\tb  c d" gives "a", "b", "c d". The tab run ends the first cell, the double
    // space ends the second, and the single space stays inside the third.
    QStringList cells;
    const auto take = [&cells](QStringView piece) {
        piece = piece.trimmed();
        if (!piece.isEmpty())
            cells.append(piece.toString());
    };
    const qsizetype n = line.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i;
        // A tab run swallows only tabs; spaces after it stay in the next piece and are trimmed
        // away by take.
        if (line[i] == u'\t') {
            while (end < n && line[end] == u'\t')
                ++end;
        } else if (separatorSpace(line[i]) && i + 1 < n && separatorSpace(line[i + 1])) {
            while (end < n && separatorSpace(line[end]))
                ++end;
        } else {
            ++i;
            continue;
        }
        // Takes the text between the previous gap and this one; start and i both jump past the
        // gap.
        take(line.sliced(start, i - start));
        start = i = end;
    }
    // Takes the text after the last gap, or the whole line when there was no gap.
    take(line.sliced(start));
    return cells;
}

bool endsParagraph(const QString &text)
{
    // Stops: sentence punctuation, ellipsis, closing guillemet and quotes, and ')'. The test uses
    // the last character of the trimmed text.
    static const QString kStops = QStringLiteral(".!?:;\u2026\u00BB\u201D\")");
    const QString t = text.trimmed();
    return !t.isEmpty() && kStops.contains(t.back());
}

bool startsLowerCase(const QString &line)
{
    // Only ASCII a–z and these few accented lowercase letters count. front() needs a non-empty
    // line, which paragraphsOf guarantees by passing a trimmed, non-empty line.
    static const QString kLower = QStringLiteral("\u00E1\u00E9\u00ED\u00F3\u00FA\u00F1\u00FC");
    const QChar c = line.front();
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || kLower.contains(c);
}

// Slide sizes outside this range (in EMU) are not valid in a presentation.
constexpr long long kMinSlideSide = 914400;
// With 12700 EMU per point, the range is 72 to 4032 points a side.
constexpr long long kMaxSlideSide = 51206400;
constexpr double kEmuPerPoint = 12700;

long long emu(double points)
{
    // For example, 595.28 pt gives 7560056 EMU. NaN, negatives, anything under 0.5 EMU (which
    // would round to 0) and anything over 1e12 throw invalid_argument.
    const double v = points * kEmuPerPoint;
    if (!std::isfinite(v) || !(v >= 0.5) || v > 1e12)
        throw std::invalid_argument("slide size");
    return std::llround(v);
}

// The shape tree's own group properties; the caller adds shapes and closes it.
void openShapeTree(XmlPart &part)
{
    // Writes the group properties and leaves p:spTree open for the caller's shapes.
    part.open(QStringLiteral("p:spTree"))
        .open(QStringLiteral("p:nvGrpSpPr"))
        .leaf(QStringLiteral("p:cNvPr"), {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("name"), QString()}})
        .leaf(QStringLiteral("p:cNvGrpSpPr"))
        .leaf(QStringLiteral("p:nvPr"))
        .close()
        .open(QStringLiteral("p:grpSpPr"))
        .open(QStringLiteral("a:xfrm"))
        .leaf(QStringLiteral("a:off"), {{QStringLiteral("x"), QStringLiteral("0")}, {QStringLiteral("y"), QStringLiteral("0")}})
        .leaf(QStringLiteral("a:ext"), {{QStringLiteral("cx"), QStringLiteral("0")}, {QStringLiteral("cy"), QStringLiteral("0")}})
        .leaf(QStringLiteral("a:chOff"), {{QStringLiteral("x"), QStringLiteral("0")}, {QStringLiteral("y"), QStringLiteral("0")}})
        .leaf(QStringLiteral("a:chExt"), {{QStringLiteral("cx"), QStringLiteral("0")}, {QStringLiteral("cy"), QStringLiteral("0")}})
        .close()
        .close();
}

void emptyShapeTree(XmlPart &part)
{
    openShapeTree(part);
    part.close();
}

// Opens the root of a PresentationML part with the a, r and p prefixes.
XmlPart &presentationRoot(XmlPart &part, const QString &name)
{
    // Returns the part so calls can chain on the opened root.
    return part.open(name, {{QStringLiteral("xmlns:a"), kDrawingNs},
                            {QStringLiteral("xmlns:r"), kRelsNs},
                            {QStringLiteral("xmlns:p"), kPresentationNs}});
}

// Slide ids start at 256 (255 + n). Their r:ids start at rId3, because rId1 and rId2 in the
// presentation's relationships are the master and the theme (see buildPptx).
ZipEntry presentation(long long cx, long long cy, int slides)
{
    XmlPart part;
    presentationRoot(part, QStringLiteral("p:presentation"))
        .open(QStringLiteral("p:sldMasterIdLst"))
        .leaf(QStringLiteral("p:sldMasterId"), {{QStringLiteral("id"), QStringLiteral("2147483648")}, {QStringLiteral("r:id"), QStringLiteral("rId1")}})
        .close()
        .open(QStringLiteral("p:sldIdLst"));
    for (int n = 1; n <= slides; ++n)
        part.leaf(QStringLiteral("p:sldId"), {{QStringLiteral("id"), num(255 + n)}, {QStringLiteral("r:id"), QStringLiteral("rId") + num(n + 2)}});
    part.close()
        .leaf(QStringLiteral("p:sldSz"), {{QStringLiteral("cx"), num(cx)}, {QStringLiteral("cy"), num(cy)}})
        .leaf(QStringLiteral("p:notesSz"), {{QStringLiteral("cx"), QStringLiteral("6858000")}, {QStringLiteral("cy"), QStringLiteral("9144000")}});
    return part.close().entry(QStringLiteral("ppt/presentation.xml"));
}

// A background from the theme, an empty shape tree, the colour map, and one layout under rId1,
// which must match the master's relationship part.
ZipEntry slideMaster()
{
    XmlPart part;
    presentationRoot(part, QStringLiteral("p:sldMaster"))
        .open(QStringLiteral("p:cSld"))
        .open(QStringLiteral("p:bg"))
        .open(QStringLiteral("p:bgRef"), {{QStringLiteral("idx"), QStringLiteral("1001")}})
        .leaf(QStringLiteral("a:schemeClr"), {{QStringLiteral("val"), QStringLiteral("bg1")}})
        .close()
        .close();
    emptyShapeTree(part);
    // This first close ends p:cSld.
    part.close().leaf(QStringLiteral("p:clrMap"),
                      {{QStringLiteral("bg1"), QStringLiteral("lt1")}, {QStringLiteral("tx1"), QStringLiteral("dk1")},
                       {QStringLiteral("bg2"), QStringLiteral("lt2")}, {QStringLiteral("tx2"), QStringLiteral("dk2")},
                       {QStringLiteral("accent1"), QStringLiteral("accent1")}, {QStringLiteral("accent2"), QStringLiteral("accent2")},
                       {QStringLiteral("accent3"), QStringLiteral("accent3")}, {QStringLiteral("accent4"), QStringLiteral("accent4")},
                       {QStringLiteral("accent5"), QStringLiteral("accent5")}, {QStringLiteral("accent6"), QStringLiteral("accent6")},
                       {QStringLiteral("hlink"), QStringLiteral("hlink")}, {QStringLiteral("folHlink"), QStringLiteral("folHlink")}})
        .open(QStringLiteral("p:sldLayoutIdLst"))
        .leaf(QStringLiteral("p:sldLayoutId"), {{QStringLiteral("id"), QStringLiteral("2147483649")}, {QStringLiteral("r:id"), QStringLiteral("rId1")}})
        .close();
    return part.close().entry(QStringLiteral("ppt/slideMasters/slideMaster1.xml"));
}

// A blank layout: only an empty shape tree, with the master's colour mapping.
ZipEntry slideLayout()
{
    XmlPart part;
    part.open(QStringLiteral("p:sldLayout"), {{QStringLiteral("xmlns:a"), kDrawingNs},
                                              {QStringLiteral("xmlns:r"), kRelsNs},
                                              {QStringLiteral("xmlns:p"), kPresentationNs},
                                              {QStringLiteral("type"), QStringLiteral("blank")},
                                              {QStringLiteral("preserve"), QStringLiteral("1")}})
        .open(QStringLiteral("p:cSld"), {{QStringLiteral("name"), QStringLiteral("Blank")}});
    emptyShapeTree(part);
    // This first close ends p:cSld.
    part.close().open(QStringLiteral("p:clrMapOvr")).leaf(QStringLiteral("a:masterClrMapping")).close();
    return part.close().entry(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"));
}

// A colour scheme of 12 entries, major and minor fonts, and a format scheme with three entries in
// each style list.
ZipEntry theme()
{
    XmlPart part;
    part.open(QStringLiteral("a:theme"), {{QStringLiteral("xmlns:a"), kDrawingNs}, {QStringLiteral("name"), QStringLiteral("Zuvo")}})
        .open(QStringLiteral("a:themeElements"))
        .open(QStringLiteral("a:clrScheme"), {{QStringLiteral("name"), QStringLiteral("Zuvo")}});
    static const std::pair<const char *, const char *> kColours[] = {
        {"dk1", "171719"},     {"lt1", "FFFFFF"},     {"dk2", "44546A"},     {"lt2", "F5F5F7"},
        {"accent1", "E62129"}, {"accent2", "2F6FEB"}, {"accent3", "16845B"}, {"accent4", "F59E0B"},
        {"accent5", "7A55E0"}, {"accent6", "0F8E86"}, {"hlink", "2F6FEB"},   {"folHlink", "7A55E0"},
    };
    // Each entry is written as <a:name><a:srgbClr val="..."/></a:name>.
    for (const auto &[name, value] : kColours)
        part.open(QStringLiteral("a:") + QLatin1String(name))
            .leaf(QStringLiteral("a:srgbClr"), {{QStringLiteral("val"), QLatin1String(value)}})
            .close();
    // This close ends a:clrScheme.
    part.close().open(QStringLiteral("a:fontScheme"), {{QStringLiteral("name"), QStringLiteral("Zuvo")}});
    for (const char *font : {"a:majorFont", "a:minorFont"})
        part.open(QLatin1String(font))
            .leaf(QStringLiteral("a:latin"), {{QStringLiteral("typeface"), QStringLiteral("Calibri")}})
            .leaf(QStringLiteral("a:ea"), {{QStringLiteral("typeface"), QString()}})
            .leaf(QStringLiteral("a:cs"), {{QStringLiteral("typeface"), QString()}})
            .close();
    const auto solidFill = [&part] {
        part.open(QStringLiteral("a:solidFill"))
            .leaf(QStringLiteral("a:schemeClr"), {{QStringLiteral("val"), QStringLiteral("phClr")}})
            .close();
    };
    part.close().open(QStringLiteral("a:fmtScheme"), {{QStringLiteral("name"), QStringLiteral("Zuvo")}});
    part.open(QStringLiteral("a:fillStyleLst"));
    for (int i = 0; i < 3; ++i)
        solidFill();
    part.close().open(QStringLiteral("a:lnStyleLst"));
    for (const char *width : {"6350", "12700", "19050"}) {
        part.open(QStringLiteral("a:ln"), {{QStringLiteral("w"), QLatin1String(width)}});
        solidFill();
        part.close();
    }
    part.close().open(QStringLiteral("a:effectStyleLst"));
    for (int i = 0; i < 3; ++i)
        part.open(QStringLiteral("a:effectStyle")).leaf(QStringLiteral("a:effectLst")).close();
    part.close().open(QStringLiteral("a:bgFillStyleLst"));
    for (int i = 0; i < 3; ++i)
        solidFill();
    // The closes end, in order, bgFillStyleLst, fmtScheme, themeElements and the theme root.
    part.close().close().close().close();
    return part.entry(QStringLiteral("ppt/theme/theme1.xml"));
}

struct Placement {
    long long x, y, cx, cy;
};

// One picture shape whose blip uses rId2, which must be the image relationship in this slide's
// rels (written in buildPptx); name and descr are "Page n".
ZipEntry slide(int n, const Placement &at)
{
    const QString label = QStringLiteral("Page ") + num(n);
    XmlPart part;
    presentationRoot(part, QStringLiteral("p:sld")).open(QStringLiteral("p:cSld"));
    openShapeTree(part);
    part.open(QStringLiteral("p:pic"))
        .open(QStringLiteral("p:nvPicPr"))
        .leaf(QStringLiteral("p:cNvPr"), {{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("name"), label}, {QStringLiteral("descr"), label}})
        .open(QStringLiteral("p:cNvPicPr"))
        .leaf(QStringLiteral("a:picLocks"), {{QStringLiteral("noChangeAspect"), QStringLiteral("1")}})
        .close()
        .leaf(QStringLiteral("p:nvPr"))
        .close()
        .open(QStringLiteral("p:blipFill"))
        .leaf(QStringLiteral("a:blip"), {{QStringLiteral("r:embed"), QStringLiteral("rId2")}})
        .open(QStringLiteral("a:stretch"))
        .leaf(QStringLiteral("a:fillRect"))
        .close()
        .close()
        .open(QStringLiteral("p:spPr"))
        .open(QStringLiteral("a:xfrm"))
        .leaf(QStringLiteral("a:off"), {{QStringLiteral("x"), num(at.x)}, {QStringLiteral("y"), num(at.y)}})
        .leaf(QStringLiteral("a:ext"), {{QStringLiteral("cx"), num(at.cx)}, {QStringLiteral("cy"), num(at.cy)}})
        .close()
        .open(QStringLiteral("a:prstGeom"), {{QStringLiteral("prst"), QStringLiteral("rect")}})
        .leaf(QStringLiteral("a:avLst"))
        .close()
        .close()
        .close()  // p:pic
        .close()  // p:spTree
        .close()  // p:cSld
        .open(QStringLiteral("p:clrMapOvr"))
        .leaf(QStringLiteral("a:masterClrMapping"))
        .close();
    return part.close().entry(QStringLiteral("ppt/slides/slide") + num(n) + QStringLiteral(".xml"));
}

ZipEntry worksheet(const QList<QStringList> &rows)
{
    XmlPart part;
    part.open(QStringLiteral("worksheet"), {{QStringLiteral("xmlns"), kSpreadsheetNs}}).open(QStringLiteral("sheetData"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1, even when the row has no cells.
        const QString rowNumber = num(i + 1);
        part.open(QStringLiteral("row"), {{QStringLiteral("r"), rowNumber}});
        for (qsizetype j = 0; j < rows[i].size(); ++j) {
            // For example, row index 0 and column index 27 give "AB1".
            const QString reference = columnLetters(int(j)) + rowNumber;
            const QString &text = rows[i][j];
            // Numeric-looking text is stored as a value in shortestNumber form; everything else
            // goes in as an inline string.
            if (const std::optional<QString> number = cellNumber(text)) {
                part.open(QStringLiteral("c"), {{QStringLiteral("r"), reference}})
                    .open(QStringLiteral("v")).text(*number).close().close();
            } else {
                // Cleaned so that any row list gives well-formed XML.
                part.open(QStringLiteral("c"), {{QStringLiteral("r"), reference}, {QStringLiteral("t"), QStringLiteral("inlineStr")}})
                    .open(QStringLiteral("is"))
                    .open(QStringLiteral("t"), {{QStringLiteral("xml:space"), QStringLiteral("preserve")}})
                    .text(_clean(text))
                    .close()
                    .close()
                    .close();
            }
        }
        // Ends the row.
        part.close();
    }
    // The two closes end sheetData and worksheet.
    return part.close().close().entry(QStringLiteral("xl/worksheets/sheet1.xml"));
}

} // namespace

// A text with nothing to remove is returned as the same implicitly shared QString, so no copy is
// made.
QString _clean(const QString &text)
{
    // Most page texts have nothing to remove: they are shared, not copied.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return allowedInXml(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (allowedInXml(c.unicode()))
            out.append(c);
    }
    return out;
}

QString _xml(const QString &text)
{
    QString out = text;
    // '&' is replaced first, so the '&' of the later entities is not escaped again; "a<b" becomes
    // "a&lt;b".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

// The text is stored as UTF-8 without any XML escaping.
ZipEntry _file(const QString &name, const QString &text) { return {name, text.toUtf8()}; }

// Example: lines "The cat", "sat down." and "Next" give "The cat sat down." and "Next". A blank
// line always ends a paragraph.
QStringList paragraphsOf(const QString &pageText)
{
    QStringList result;
    QString current;
    const auto finish = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty())
            result.append(t);
        current.clear();
    };
    for (const QString &raw : linesOf(_clean(pageText))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            finish();
        } else if (current.isEmpty()) {
            current = line;
        } else if (endsParagraph(current) || !startsLowerCase(line)) {
            finish();
            current = line;
        } else {
            current += QLatin1Char(' ') + line;
        }
    }
    finish();
    return result;
}

// Paragraphs and pages are both separated by a blank line. A page with no paragraphs still adds
// its separator, and an empty list gives "".
QString buildPlainText(const QStringList &pages)
{
    QString out;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("\n\n");
        out += paragraphsOf(pages[i]).join(QStringLiteral("\n\n"));
    }
    return out;
}

QString buildMarkdown(const QStringList &pages)
{
    // One bullet mark, then whitespace; group 1 captures the rest of the paragraph.
    static const QRegularExpression kBullet(QStringLiteral("^[\u2022\u00B7\u25AA\u2023\u25E6*\\-]\\s+(.*)$"),
                                            QRegularExpression::UseUnicodePropertiesOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("\n\n---\n\n");
        for (const QString &paragraph : paragraphsOf(pages[i])) {
            const QString p = paragraph.trimmed();
            if (p.isEmpty())
                continue;
            // Bullets become "- " items. Paragraphs of 70 characters or fewer not ending in '.' or
            // ',' become "##" headings; the rest stay plain.
            if (const QRegularExpressionMatch m = kBullet.match(p); m.hasMatch())
                out += QStringLiteral("- ") + m.captured(1);
            else if (p.size() <= 70 && !p.endsWith(QLatin1Char('.')) && !p.endsWith(QLatin1Char(',')))
                out += QStringLiteral("## ") + p;
            else
                out += p;
            out += QStringLiteral("\n\n");
        }
    }
    // Trailing whitespace is trimmed and exactly one newline is added, so pages with no text give
    // "\n".
    qsizetype end = out.size();
    while (end > 0 && out[end - 1].isSpace())
        --end;
    out.truncate(end);
    return out + QLatin1Char('\n');
}

// Each non-empty line of each page becomes a row, in page order and with no break between pages.
// Lines that yield no cells are dropped.
QList<QStringList> tableRowsFrom(const QStringList &pages)
{
    QList<QStringList> rows;
    for (const QString &page : pages) {
        const QString text = _clean(page);
        for (QStringView line : QStringView(text).tokenize(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            QStringList cells = cellsOf(line.trimmed());
            if (!cells.isEmpty())
                rows.append(std::move(cells));
        }
    }
    return rows;
}

QString columnLetters(int index)
{
    QString letters;
    // Bijective base 26: 0 gives "A", 25 "Z" and 26 "AA" (i = 27 gives 'A', then i = 1 gives 'A').
    // Using long long keeps index + 1 from overflowing int.
    for (long long i = static_cast<long long>(index) + 1; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((i - 1) % 26)));
    return letters;
}

QString shortestNumber(double value)
{
    // Both zeros keep their sign and a ".0": 0 gives "0.0" and -0 gives "-0.0".
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Shortest round-trip digits, then placed as JavaScript and Dart print
    // numbers: plain from 1e-6 up to 1e21, exponent form outside.
    char buffer[64];
    // Scientific format with no precision gives the shortest digits that read back to the same
    // double, e.g. 1234.5 gives "1.2345e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(text.substr(e + 1));
    const int k = int(digits.size());
    const int n = exponent + 1; // digits.size() places the point after n digits
    std::string out;
    // Integral values: 1500 gives digits "15" with n = 4, so "1500.0".
    if (n >= k && n <= 21) {
        out = digits + std::string(size_t(n - k), '0') + ".0";
    } else if (n > 0 && n <= 21) {
        out = digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else if (n > -6 && n <= 0) {
        out = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString(value < 0 ? '-' + out : out);
}

std::optional<QString> cellNumber(const QString &text)
{
    // Digits, points and commas after an optional minus.
    const QStringView body = QStringView(text).sliced(text.startsWith(u'-') ? 1 : 0);
    const auto numberLike = [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; };
    if (body.isEmpty() || !std::all_of(body.begin(), body.end(), numberLike))
        return std::nullopt;
    // Commas are read as decimal points: "1,5" becomes 1.5. "1,234.5" becomes "1.234.5", whose
    // parse stops early, so it stays text.
    const std::string decimal = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    // A number too large for a double stays text: "inf" is no cell value.
    if (error != std::errc() || end != decimal.data() + decimal.size() || !std::isfinite(value))
        return std::nullopt;
    return shortestNumber(value);
}

// A workbook with one sheet named "PDF", tied to sheet1.xml by rId1 in the workbook's relationship
// part.
QByteArray buildXlsx(const QList<QStringList> &rows)
{
    XmlPart workbook;
    workbook.open(QStringLiteral("workbook"), {{QStringLiteral("xmlns"), kSpreadsheetNs}, {QStringLiteral("xmlns:r"), kRelsNs}})
        .open(QStringLiteral("sheets"))
        .leaf(QStringLiteral("sheet"), {{QStringLiteral("name"), QStringLiteral("PDF")},
                                        {QStringLiteral("sheetId"), QStringLiteral("1")},
                                        {QStringLiteral("r:id"), QStringLiteral("rId1")}})
        .close()
        .close();
    return writeZip(
        {contentTypes({{QStringLiteral("/xl/workbook.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
                       {QStringLiteral("/xl/worksheets/sheet1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")}}),
         relationships(QStringLiteral("_rels/.rels"), {{QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}}),
         workbook.entry(QStringLiteral("xl/workbook.xml")),
         relationships(QStringLiteral("xl/_rels/workbook.xml.rels"), {{QStringLiteral("rId1"), QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")}}),
         worksheet(rows)},
        QDateTime::currentDateTime());
}

QByteArray buildDocx(const QStringList &pages)
{
    XmlPart document;
    document.open(QStringLiteral("w:document"), {{QStringLiteral("xmlns:w"), kWordNs}}).open(QStringLiteral("w:body"));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Pages after the first begin with a paragraph holding only a page-break run.
        if (i > 0)
            document.open(QStringLiteral("w:p"))
                .open(QStringLiteral("w:r"))
                .leaf(QStringLiteral("w:br"), {{QStringLiteral("w:type"), QStringLiteral("page")}})
                .close()
                .close();
        for (const QString &paragraph : paragraphsOf(pages[i]))
            document.open(QStringLiteral("w:p"))
                .open(QStringLiteral("w:r"))
                .open(QStringLiteral("w:t"), {{QStringLiteral("xml:space"), QStringLiteral("preserve")}})
                .text(paragraph)
                .close()
                .close()
                .close();
    }
    const QString twip = QStringLiteral("1440");
    // The page size is 11906 × 16838 twips, with 1440-twip margins on each side.
    document.open(QStringLiteral("w:sectPr"))
        .leaf(QStringLiteral("w:pgSz"), {{QStringLiteral("w:w"), QStringLiteral("11906")}, {QStringLiteral("w:h"), QStringLiteral("16838")}})
        .leaf(QStringLiteral("w:pgMar"), {{QStringLiteral("w:top"), twip}, {QStringLiteral("w:right"), twip},
                                          {QStringLiteral("w:bottom"), twip}, {QStringLiteral("w:left"), twip},
                                          {QStringLiteral("w:header"), QStringLiteral("708")}, {QStringLiteral("w:footer"), QStringLiteral("708")},
                                          {QStringLiteral("w:gutter"), QStringLiteral("0")}})
        .close()
        .close()
        .close();
    return writeZip(
        {contentTypes({{QStringLiteral("/word/document.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")}}),
         relationships(QStringLiteral("_rels/.rels"), {{QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")}}),
         document.entry(QStringLiteral("word/document.xml"))},
        QDateTime::currentDateTime());
}

QByteArray buildPptx(const QList<SlideImage> &slides)
{
    // emu throws invalid_argument for unusable sizes before any clamping happens.
    if (slides.isEmpty())
        throw std::invalid_argument("no slides");
    // Kept inside the range presentations allow; pages are fitted to it.
    const long long cx = std::clamp(emu(slides.front().widthPt), kMinSlideSide, kMaxSlideSide);
    const long long cy = std::clamp(emu(slides.front().heightPt), kMinSlideSide, kMaxSlideSide);
    const int count = int(slides.size());

    Pairs overrides = {
        {QStringLiteral("/ppt/presentation.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")},
        {QStringLiteral("/ppt/slideMasters/slideMaster1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml")},
        {QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml")},
        {QStringLiteral("/ppt/theme/theme1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml")},
    };
    // Each slide part needs its own Override; the JPEG media are typed by the "jpeg" Default
    // instead.
    for (int n = 1; n <= count; ++n)
        overrides.append({QStringLiteral("/ppt/slides/slide") + num(n) + QStringLiteral(".xml"),
                          QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slide+xml")});

    QList<Relationship> presentationRels = {
        {QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
        {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")},
    };
    // rId3 onward, matching the r:ids that presentation() writes for each slide.
    for (int n = 1; n <= count; ++n)
        presentationRels.append({QStringLiteral("rId") + num(n + 2), QStringLiteral("slide"),
                                 QStringLiteral("slides/slide") + num(n) + QStringLiteral(".xml")});

    QList<ZipEntry> entries = {
        contentTypes(overrides, {{QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}}),
        relationships(QStringLiteral("_rels/.rels"), {{QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")}}),
        presentation(cx, cy, count),
        relationships(QStringLiteral("ppt/_rels/presentation.xml.rels"), presentationRels),
        slideMaster(),
        relationships(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                      {{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                       {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}}),
        slideLayout(),
        relationships(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                      {{QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml")}}),
        theme(),
    };
    for (int n = 1; n <= count; ++n) {
        const SlideImage &image = slides[n - 1];
        const long long c = emu(image.widthPt);
        const long long d = emu(image.heightPt);
        // Fits the page inside the slide while keeping its aspect. For a landscape 841.89 × 595.28
        // pt page on the portrait slide above, f is about 0.707, so the picture is 7560056 EMU
        // wide and about 5345500 high.
        const double f = std::min(double(cx) / double(c), double(cy) / double(d));
        const long long width = std::llround(double(c) * f);
        const long long height = std::llround(double(d) * f);
        const QString media = QStringLiteral("image") + num(n) + QStringLiteral(".jpeg");
        // The picture is centred; in that example it sits about 2673000 EMU from the top.
        entries.append(slide(n, {std::llround(double(cx - width) / 2), std::llround(double(cy - height) / 2), width, height}));
        entries.append(relationships(QStringLiteral("ppt/slides/_rels/slide") + num(n) + QStringLiteral(".xml.rels"),
                                     {{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                                      {QStringLiteral("rId2"), QStringLiteral("image"), QStringLiteral("../media/") + media}}));
        // The JPEG bytes are stored as given, under the name the slide's rId2 relationship points
        // to.
        entries.append({QStringLiteral("ppt/media/") + media, image.jpeg});
    }
    return writeZip(entries, QDateTime::currentDateTime());
}

} // namespace zuvo
