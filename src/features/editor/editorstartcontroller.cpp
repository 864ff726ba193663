/*
 * Drives the "/open-editor" card. It keeps a normalized tool name, maps it to one of three catalog
 * entries and reads that entry's title, subtitle, icon and colour in the current language. Opening
 * hands the tool name, not the catalog entry, to the open actions.
 */
#include "editorstartcontroller.h"

#include "l10n/applocalizations.h"
#include "core/editorargs.h"
#include "features/shell/openactions.h"
#include "features/tools/toolcatalog.h"

namespace zuvo {
namespace {

// Rebuilds the catalog in the current language on every call, so a language change needs no cached
// state. With no match it returns a default-constructed entry, whose fields are empty.
ToolEntry catalogEntry(const QString &editorTool)
{
    for (const ToolEntry &e : buildToolCatalog(L10n::instance().current()))
        if (e.editorTool == editorTool)
            return e;
    return {};
}

} // namespace

EditorStartController::EditorStartController(QObject *parent) : QObject(parent)
{
    // A language switch re-emits changed, so QML re-reads the four catalog fields.
    connect(&L10n::instance(), &L10n::changed, this, &EditorStartController::changed);
}

void EditorStartController::setTool(const QString &tool)
{
    // The name is round-tripped through the tool enum, so any spelling that converts to the same
    // tool compares equal and emits nothing.
    const QString resolved = editorToolName(editorToolFromName(tool));
    if (resolved == m_tool)
        return;
    m_tool = resolved;
    emit changed();
}

QString EditorStartController::entryTool() const
{
    // Any other tool shares the editing card; for example "stamp" maps to "editText".
    if (m_tool == QLatin1String("signature") || m_tool == QLatin1String("redact"))
        return m_tool;
    return QStringLiteral("editText");
}

QString EditorStartController::title() const { return catalogEntry(entryTool()).title; }
QString EditorStartController::subtitle() const { return catalogEntry(entryTool()).subtitle; }
QString EditorStartController::icon() const { return catalogEntry(entryTool()).icon; }
QColor EditorStartController::color() const { return catalogEntry(entryTool()).color; }

void EditorStartController::openPdf(QQuickItem *view) { OpenActions::instance().pickAndOpenEditor(view, m_tool); }

} // namespace zuvo
