#pragma once

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppLocalizations;

// The sections of the catalog, in the order the tools screen shows them.
class ToolCategoryNames {
    Q_GADGET
public:
    enum ToolCategory { organize, convert, edit, protect };
    Q_ENUM(ToolCategory)
};
using ToolCategory = ToolCategoryNames::ToolCategory;

// One tool as the screens show it. A tap pushes `route`, or, for the editor
// entries (no route), opens the page editor with `editorTool`.
class ToolEntry {
    Q_GADGET
    QML_VALUE_TYPE(toolEntry)
    QML_UNCREATABLE("from ToolCatalog")
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool isNew MEMBER isNew CONSTANT)
    Q_PROPERTY(int category READ categoryValue CONSTANT)
    Q_PROPERTY(QString art READ artText CONSTANT)
    Q_PROPERTY(QString route MEMBER route CONSTANT)
    Q_PROPERTY(QString editorTool MEMBER editorTool CONSTANT)
public:
    QString icon;
    QColor color;
    QString title;
    QString subtitle;
    bool isNew = false;
    ToolCategory category = ToolCategory::organize;
    std::optional<QString> art;
    QString route;      // empty for editor entries
    QString editorTool; // an EditorTool name, for editor entries

    int categoryValue() const { return int(category); }
    QString artText() const { return art.value_or(QString()); }
};

// The 40 entries in catalog order, titles and subtitles from `texts`.
QList<ToolEntry> buildToolCatalog(const AppLocalizations &texts);
// The picture of a tool route; nothing for any other path.
std::optional<QString> artForRoute(const QString &route);

// The catalog for the views, in the active language. Interface thread.
class ToolCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    static ToolCatalog &instance();
    static ToolCatalog *create(QQmlEngine *, QJSEngine *);

    QVariantList entries() const;
    // What a tap on the entry does; `view` is the calling view.
    Q_INVOKABLE void open(const zuvo::ToolEntry &entry, QQuickItem *view);
    Q_INVOKABLE QString artForRoute(const QString &route) const { return zuvo::artForRoute(route).value_or(QString()); }
    // Replaces the notice on show with "<name> is coming soon.".
    Q_INVOKABLE void showComingSoon(const QString &name);

signals:
    void entriesChanged();

private:
    ToolCatalog();
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::ToolEntry)
