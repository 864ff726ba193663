/*
 * Implements the view helpers, mostly as static functions. There is one process-wide instance,
 * which QML reaches through create; it holds only the text scale and relays focus-window changes.
 */
#include "uikit.h"

#include "keyboardfocus.h"
#include "toolcatalogtable.h"

#include <QGuiApplication>
#include <QHash>
#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace zuvo {

QString UiKit::version()
{
    return QStringLiteral(ZUVO_VERSION);
}

qint64 UiKit::buildNumber()
{
    return ZUVO_BUILD_NUMBER;
}

UiKit &UiKit::instance()
{
    static UiKit *kit = new UiKit; // lives for the process
    return *kit;
}

UiKit *UiKit::create(QQmlEngine *, QJSEngine *)
{
    UiKit *kit = &instance();
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    // UniqueConnection stops repeated create calls, e.g. from a second engine, from wiring the
    // signal twice.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, kit, &UiKit::focusWindowChanged,
                     Qt::UniqueConnection);
    return kit;
}

QWindow *UiKit::focusWindow() { return QGuiApplication::focusWindow(); }

std::optional<QString> UiKit::toolArtForIcon(const QString &icon)
{
    // Built on first use: every catalog icon, and the sidebar's own icons
    // for tool entries.
    static const QHash<QString, QString> artByIcon = [] {
        QHash<QString, QString> map;
        for (const ToolRow &row : kToolRows)
            map.insert(QString::fromLatin1(row.icon), QString::fromLatin1(row.picture));
        map.insert(QStringLiteral("view_module:outlined"), QStringLiteral("organize"));
        map.insert(QStringLiteral("image:outlined"), QStringLiteral("convert"));
        map.insert(QStringLiteral("lock_outline:rounded"), QStringLiteral("protect"));
        map.insert(QStringLiteral("document_scanner:outlined"), QStringLiteral("ocr"));
        map.insert(QStringLiteral("edit_note:rounded"), QStringLiteral("edit"));
        map.insert(QStringLiteral("draw:outlined"), QStringLiteral("sign"));
        return map;
    }();
    // Lookups are exact, so the same glyph with another style suffix has no picture.
    const auto it = artByIcon.constFind(icon);
    if (it == artByIcon.constEnd())
        return std::nullopt;
    return *it;
}

qreal UiKit::capTextScale(qreal scale)
{
    // Zero, negative, NaN or infinite scales give 1; e.g. 1.3 gives 1.15 and 0.9 stays 0.9.
    if (!std::isfinite(scale) || scale <= 0)
        return 1.0;
    return std::min(scale, kMaxTextScale);
}

bool UiKit::isWideLayout(qreal width)
{
    return std::isfinite(width) && width >= 900;
}

qreal UiKit::uploadPromptMinHeight(qreal viewHeight)
{
    // E.g. a 700-high view gives 370; below 670 it holds at 340, and above 970 at 640.
    return std::clamp(viewHeight - 330, qreal(340), qreal(640));
}

qreal UiKit::stripItemWidth(qreal room, const QList<qreal> &natural, qreal spacing, qreal least)
{
    QList<qreal> widths = natural;
    std::sort(widths.begin(), widths.end());
    // This is the room left for the items after the gaps; an empty list takes no gap.
    qreal left = room - spacing * std::max<qsizetype>(widths.size() - 1, 0);
    // From the narrowest up: each that fits in an equal share of what is left keeps its width.
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const qsizetype rest = widths.size() - i;
        // E.g. room 300, spacing 10, natural 50, 80, 200: left starts at 280, 50 and 80 fit and
        // leave 150, and 200 does not, so the cap is 150.
        if (widths[i] * rest > left)
            return std::max(least, std::floor(left / rest));
        left -= widths[i];
    }
    // When everything fits, the result is the widest natural width, or the whole room with no
    // items, and never less than least.
    return std::max(least, widths.isEmpty() ? room : widths.last());
}

void UiKit::setTextScale(qreal scale)
{
    if (scale == m_textScale)
        return;
    m_textScale = scale;
    emit textScaleChanged();
}

QUrl UiKit::artSource(const QString &art)
{
    return QUrl(QStringLiteral("qrc:/assets/images/tools/") + art + QStringLiteral(".png"));
}

void UiKit::landFocus(QQuickItem *item)
{
    KeyboardFocus::land(item);
}

bool UiKit::landOn(QQuickItem *page)
{
    QQuickItem *landing = KeyboardFocus::landingOf(page);
    if (landing)
        KeyboardFocus::land(landing);
    return landing != nullptr;
}

} // namespace zuvo
