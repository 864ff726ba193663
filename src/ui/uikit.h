#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QWindow;

namespace zuvo {

// The interface kit's helpers for the views: the icon-to-picture table, the
// text-scale cap, the layout test and the build's version. Icons are written
// "glyph:style" ("lock_outline:rounded"); the glyph is a ligature of the
// bundled Material Icons font, which has one style for all. Interface thread.
class UiKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(qint64 buildNumber READ buildNumber CONSTANT)
    // The text scale the desktop asks for (1 when it gives none) and the
    // same capped for dense controls.
    Q_PROPERTY(qreal textScale READ textScale NOTIFY textScaleChanged)
    Q_PROPERTY(qreal cappedTextScale READ cappedTextScale NOTIFY textScaleChanged)
    // The window that has the keyboard. A file dialog over the app's window
    // leaves that window's Window.active true (it counts its transient
    // dialogs); this is the dialog then.
    Q_PROPERTY(QWindow *focusWindow READ focusWindow NOTIFY focusWindowChanged)
public:
    static constexpr qreal kMaxTextScale = 1.15;

    static UiKit &instance();
    static UiKit *create(QQmlEngine *, QJSEngine *);

    // The project's version and build number, as the package carries them.
    static QString version();
    static qint64 buildNumber();

    // The picture for an icon, from the fixed 46-entry table.
    static std::optional<QString> toolArtForIcon(const QString &icon);
    // A scale up to 1.15 unchanged, larger ones 1.15; none (0, NaN) is 1.
    static qreal capTextScale(qreal scale);
    // At least 900 logical pixels wide; false for a width that is no number.
    static bool isWideLayout(qreal width);
    // The pick area's least height in a view `viewHeight` high.
    static qreal uploadPromptMinHeight(qreal viewHeight);
    // The most any chip or tab in a row may take so that all fit in `room`,
    // `spacing` apart, given the widths they would take (`natural`): the
    // widest narrow first and the others keep theirs, never under `least`.
    // When all fit it is the widest natural width, so nothing is cut.
    Q_INVOKABLE static qreal stripItemWidth(qreal room, const QList<qreal> &natural, qreal spacing, qreal least);

    qreal textScale() const { return m_textScale; }
    qreal cappedTextScale() const { return capTextScale(m_textScale); }
    void setTextScale(qreal scale);
    static QWindow *focusWindow();

    // "" when the icon has no picture.
    Q_INVOKABLE QString artForIcon(const QString &icon) const { return toolArtForIcon(icon).value_or(QString()); }
    // The ligature to draw for an icon.
    Q_INVOKABLE static QString glyph(const QString &icon) { return icon.section(QLatin1Char(':'), 0, 0); }
    Q_INVOKABLE static QUrl artSource(const QString &art);
    Q_INVOKABLE static qreal promptMinHeight(qreal viewHeight) { return uploadPromptMinHeight(viewHeight); }
    // Plain text made safe inside styled text.
    Q_INVOKABLE static QString escapeHtml(const QString &text) { return text.toHtmlEscaped(); }
    // The focus to `item` once the window is active (KeyboardFocus::land).
    Q_INVOKABLE static void landFocus(QQuickItem *item);
    // The focus to the heading or first control of `page`
    // (KeyboardFocus::landingOf), as on a screen that opens; false when it
    // has neither.
    Q_INVOKABLE static bool landOn(QQuickItem *page);

signals:
    void textScaleChanged();
    void focusWindowChanged();

private:
    UiKit() = default;
    qreal m_textScale = 1.0;
};

} // namespace zuvo
