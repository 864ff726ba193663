/*
 * Static helpers for QML and one process-wide instance of UiKit: the build's version constants, a
 * lookup from icon names to tool art, layout arithmetic, the text scale with its change signal,
 * and keyboard-focus moves delegated to KeyboardFocus.
 */
#include "uikit.h"

#include "keyboardfocus.h"
#include "toolcatalogtable.h"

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
    // Every engine gets the same instance, so no QML engine may delete it.
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    return kit;
}

std::optional<QString> UiKit::toolArtForIcon(const QString &icon)
{
    // Built on first use: every catalog icon, and the sidebar's own icons
    // for tool entries.
    static const QHash<QString, QString> artByIcon = [] {
        QHash<QString, QString> map;
        for (const ToolRow &row : kToolRows)
            map.insert(QString::fromLatin1(row.icon), QString::fromLatin1(row.picture));
        // insert overwrites, so these six entries replace any catalog row that has the same icon.
        map.insert(QStringLiteral("view_module:outlined"), QStringLiteral("organize"));
        map.insert(QStringLiteral("image:outlined"), QStringLiteral("convert"));
        map.insert(QStringLiteral("lock_outline:rounded"), QStringLiteral("protect"));
        map.insert(QStringLiteral("document_scanner:outlined"), QStringLiteral("ocr"));
        map.insert(QStringLiteral("edit_note:rounded"), QStringLiteral("edit"));
        map.insert(QStringLiteral("draw:outlined"), QStringLiteral("sign"));
        return map;
    }();
    const auto it = artByIcon.constFind(icon);
    if (it == artByIcon.constEnd())
        return std::nullopt;
    return *it;
}

qreal UiKit::capTextScale(qreal scale)
{
    // Any scale that is non-finite or not positive falls back to 1.0; any other scale is capped at
    // kMaxTextScale.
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
    // For example, a view of 800 gives 470, a view of 600 gives 340 because 270 is raised to the
    // floor, and a view of 1200 gives 640.
    return std::clamp(viewHeight - 330, qreal(340), qreal(640));
}

qreal UiKit::stripItemWidth(qreal room, int count, qreal spacing, qreal least)
{
    const int n = std::max(count, 1);
    // A count below 1 counts as 1. For example, room 500, count 3 and spacing 10 give floor(480 /
    // 3) = 160, unless least is larger.
    return std::max(least, std::floor((room - spacing * (n - 1)) / n));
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

bool UiKit::focusPast(QQuickItem *scope, bool forward)
{
    // A null scope moves nothing and returns false.
    QQuickItem *next = scope ? KeyboardFocus::nextPast(scope, forward) : nullptr;
    if (next)
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return next != nullptr;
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
