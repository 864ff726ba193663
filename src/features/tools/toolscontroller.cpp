/*
 * Builds the tools screen's filtered, sectioned view. filterTools rebuilds the catalog, keeps the
 * entries matching the query and groups them by category in table order. sections then decorates
 * each group with its kSections row and a staggered entrance delay. A query or language change
 * emits sectionsChanged, so both sections and noMatch are recomputed.
 */
#include "toolscontroller.h"

#include "l10n/applocalizations.h"

namespace zuvo {
namespace {

struct SectionInfo {
    const char *icon;
    QRgb color;
    QString (AppLocalizations::*title)() const;
    QString (AppLocalizations::*subtitle)() const;
};

// Indexed by ToolCategory value, so the rows must follow the enum order organize, convert, edit,
// protect. There must also be exactly four rows, matching the loop bound in filterTools.
const SectionInfo kSections[] = {
    {"layers:rounded", 0xFFD93A42, &AppLocalizations::sectionOrganizeTitle, &AppLocalizations::sectionOrganizeSubtitle},
    {"swap_horiz:rounded", 0xFF0F8E86, &AppLocalizations::sectionConvertTitle, &AppLocalizations::sectionConvertSubtitle},
    {"edit:rounded", 0xFF2F6FEB, &AppLocalizations::sectionEditTitle, &AppLocalizations::sectionEditSubtitle},
    {"lock:rounded", 0xFFC77A0B, &AppLocalizations::sectionProtectTitle, &AppLocalizations::sectionProtectSubtitle},
};

} // namespace

ToolsController::ToolsController(QObject *parent) : QObject(parent)
{
    connect(&L10n::instance(), &L10n::changed, this, &ToolsController::sectionsChanged);
}

const AppLocalizations &ToolsController::activeTexts() { return L10n::instance().current(); }

QList<ToolSection> ToolsController::filterTools(const AppLocalizations &texts, const QString &query)
{
    // Matching is a case-insensitive substring test. A query of only spaces trims to empty and
    // keeps every entry.
    const QString q = query.trimmed().toLower();
    const QList<ToolEntry> catalog = buildToolCatalog(texts);
    QList<ToolSection> sections;
    // Each pass rescans the whole catalog for one category, so tools keep catalog order inside
    // their section.
    for (int position = 0; position < 4; ++position) {
        ToolSection section{ToolCategory(position), position, {}};
        for (const ToolEntry &e : catalog)
            if (e.category == section.category
                && (q.isEmpty() || e.title.toLower().contains(q) || e.subtitle.toLower().contains(q)))
                section.tools << e;
        if (!section.tools.isEmpty())
            sections << section;
    }
    return sections;
}

int ToolsController::columnsFor(qreal width)
{
    // For example, a width of 600 gives 2 columns, 519 gives 1 and 760 gives 3.
    return width >= 760 ? 3 : width >= 520 ? 2 : 1;
}

void ToolsController::setQuery(const QString &query)
{
    // Same text means nothing changes, so the costly recompute behind sectionsChanged is skipped.
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    emit sectionsChanged();
}

QVariantList ToolsController::sections() const
{
    const AppLocalizations &texts = activeTexts();
    QVariantList list;
    for (const ToolSection &s : filterTools(texts, m_query)) {
        // Looked up by table position, not by index in the shown list, so colours and delays stay
        // with their category. If only protect matches, it keeps its own icon and a delay of 60 +
        // 50 × 3 = 210 ms.
        const SectionInfo &info = kSections[s.position];
        QVariantList tools;
        for (const ToolEntry &e : s.tools)
            tools << QVariant::fromValue(e);
        list << QVariantMap{{QStringLiteral("category"), int(s.category)},
                            {QStringLiteral("icon"), QString::fromLatin1(info.icon)},
                            {QStringLiteral("color"), QColor::fromRgb(info.color)},
                            {QStringLiteral("title"), (texts.*info.title)()},
                            {QStringLiteral("subtitle"), (texts.*info.subtitle)()},
                            {QStringLiteral("delay"), sectionDelay(s.position)},
                            {QStringLiteral("tools"), tools}};
    }
    return list;
}

} // namespace zuvo
