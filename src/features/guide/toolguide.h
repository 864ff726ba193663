#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class AppLocalizations;
class PreferenceStore;

// The guide key of a route path, matched exactly; "" for a page without one.
QString guideKeyForRoute(const QString &path);
// The three steps of a guide in the language of `messages`; empty for an unknown key.
QStringList guideSteps(const AppLocalizations &messages, const QString &key);

// The "How it works" box of the tool page at the current route: its steps,
// its picture and whether it is open. The open state is read once, when the
// box is made; a toggle is stored for every tool at once. Interface thread.
class ToolGuideController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY guideChanged)
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY guideChanged)
    Q_PROPERTY(QStringList steps READ steps NOTIFY guideChanged)
    Q_PROPERTY(QString art READ art NOTIFY guideChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // The open box as a reader says it after the page's heading: its title
    // and the numbered steps; "" when it is closed or there is none.
    Q_PROPERTY(QString spoken READ spoken NOTIFY spokenChanged)
public:
    static constexpr const char *kCollapsedKey = "tool_guide_collapsed_v1";

    explicit ToolGuideController(QObject *parent = nullptr); // the router's path, the shared store
    ToolGuideController(PreferenceStore &store, const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool hasGuide() const { return steps().size() == 3; }
    QStringList steps() const;
    // The tool's picture key: the route's own, else the path without its "/".
    QString art() const;
    bool isOpen() const { return m_open; }
    QString spoken() const;

    // Flips the box, then stores the new collapsed value without waiting.
    Q_INVOKABLE void toggle();

signals:
    void guideChanged();
    void openChanged();
    void spokenChanged();

private:
    PreferenceStore &m_store;
    QString m_path;
    bool m_open;
};

} // namespace zuvo
