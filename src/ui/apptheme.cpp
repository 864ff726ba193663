/*
 * One theme object serves the whole process: instance makes it on first use and never frees it,
 * and create gives QML that same object in C++ ownership. setDark snapshots the palette now shown
 * into m_from, then either runs the 0-to-1 animation, whose ticks rebuild m_colors from that
 * snapshot toward the target palette, or swaps palettes at once.
 */
#include "apptheme.h"

#include <QJSEngine>

namespace zuvo {

QColor AppTheme::focusHalo() const
{
    const QColor light(Qt::white);
    const QColor dark = ZuvoColors::dark().background;
    // A tie goes to white.
    return ZuvoColors::contrast(m_colors.info, light) >= ZuvoColors::contrast(m_colors.info, dark) ? light : dark;
}

AppTheme::AppTheme()
{
    m_animation.setDuration(kThemeAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        m_colors = m_from.lerp(m_dark ? ZuvoColors::dark() : ZuvoColors::light(), t.toDouble());
        emit colorsChanged();
    });
}

AppTheme &AppTheme::instance()
{
    static AppTheme *theme = new AppTheme; // lives for the process
    return *theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    AppTheme *theme = &instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void AppTheme::setDark(bool dark, bool animate)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    m_animation.stop();
    m_from = m_colors; // from wherever a running change had got to
    if (animate) {
        m_animation.start();
    } else {
        m_colors = dark ? ZuvoColors::dark() : ZuvoColors::light();
        emit colorsChanged();
    }
}

} // namespace zuvo
