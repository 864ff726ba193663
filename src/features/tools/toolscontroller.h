#pragma once

#include "toolcatalog.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One shown section of the tools screen.
struct ToolSection {
    ToolCategory category;
    int position;            // in the section table, whatever is hidden
    QList<ToolEntry> tools;  // catalog order
};

// The tools screen: its own query and the sections it keeps. Interface thread.
class ToolsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Maps: category, icon, color, title, subtitle, delay, tools (ToolEntry).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY sectionsChanged)
public:
    explicit ToolsController(QObject *parent = nullptr);

    // Entries whose title or subtitle contains the trimmed, lower-cased
    // query, by section in table order; sections without one are left out.
    static QList<ToolSection> filterTools(const AppLocalizations &texts, const QString &query);
    // Columns for the width inside a section card: 3 from 760, 2 from 520.
    Q_INVOKABLE static int columnsFor(qreal width);
    Q_INVOKABLE static qreal cellWidth(qreal width, int columns) { return (width - (columns - 1) * 10) / columns; }
    // The entrance delay of a section: 60 ms plus 50 per table position.
    static int sectionDelay(int position) { return 60 + 50 * position; }

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QVariantList sections() const;
    bool noMatch() const { return filterTools(activeTexts(), m_query).isEmpty(); }

signals:
    void queryChanged();
    void sectionsChanged();

private:
    static const AppLocalizations &activeTexts();
    QString m_query;
};

} // namespace zuvo
