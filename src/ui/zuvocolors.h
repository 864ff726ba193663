#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The 17 named theme colours by role, one palette per brightness.
class ZuvoColors {
    Q_GADGET
    QML_VALUE_TYPE(zuvoColors)
    QML_UNCREATABLE("palettes come from AppTheme")
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor primaryHover MEMBER primaryHover CONSTANT)
    Q_PROPERTY(QColor primaryPressed MEMBER primaryPressed CONSTANT)
    Q_PROPERTY(QColor primarySoft MEMBER primarySoft CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor textFaint MEMBER textFaint CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceAlt MEMBER surfaceAlt CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor info MEMBER info CONSTANT)
public:
    QColor primary, primaryHover, primaryPressed, primarySoft, accent, text, textMuted, textFaint,
        background, surface, surfaceAlt, surfaceVariant, border, success, warning, error, info;

    static ZuvoColors light();
    static ZuvoColors dark();

    // Every colour interpolated channel by channel (ARGB) at t in 0..1.
    ZuvoColors lerp(const ZuvoColors &other, double t) const;

    bool operator==(const ZuvoColors &other) const;

    // The contrast ratio of two opaque colours, 1 to 21, as WCAG counts it.
    static double contrast(const QColor &a, const QColor &b);
};

} // namespace zuvo
