/*
 * A single process-wide object through which QML and C++ reach app-level actions. Most calls are
 * forwarded to the matching optional function in m_handlers and do nothing when it is unset. It
 * also holds the open-documents list and hands it to QML as variants. QML's singleton factory
 * returns this same instance.
 */
#include "openactions.h"

#include "core/approuter.h"

#include <QJSEngine>

namespace zuvo {

OpenActions &OpenActions::instance()
{
    static OpenActions *actions = new OpenActions; // lives for the process
    return *actions;
}

OpenActions *OpenActions::create(QQmlEngine *, QJSEngine *)
{
    OpenActions *actions = &instance();
    // C++ ownership stops the QML engine from deleting the object that C++ callers also reach
    // through instance().
    QJSEngine::setObjectOwnership(actions, QJSEngine::CppOwnership);
    return actions;
}

// Replaces every handler at once, so any field left empty turns its call into a no-op.
void OpenActions::setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

void OpenActions::setOpenDocuments(QList<ViewerArgs> documents)
{
    m_documents = std::move(documents);
    // Emits even when the new list equals the old one.
    emit openDocumentsChanged();
}

QVariantList OpenActions::openDocumentsForQml() const
{
    QVariantList list;
    for (const ViewerArgs &d : m_documents)
        list << QVariant::fromValue(d);
    return list;
}

void OpenActions::openPdfPath(QQuickItem *view, const QString &path)
{
    if (m_handlers.openPdfPath)
        m_handlers.openPdfPath(view, path);
}

void OpenActions::pickAndOpenPdf(QQuickItem *view)
{
    if (m_handlers.pickAndOpenPdf)
        m_handlers.pickAndOpenPdf(view);
}

void OpenActions::pickAndOpenEditor(QQuickItem *view, const QString &editorTool)
{
    if (m_handlers.pickAndOpenEditor)
        m_handlers.pickAndOpenEditor(view, editorTool);
}

void OpenActions::openDefaultApps()
{
    if (m_handlers.openDefaultApps)
        m_handlers.openDefaultApps();
}

void OpenActions::clearRecents(std::function<void()> stored)
{
    if (m_handlers.clearRecents)
        m_handlers.clearRecents(std::move(stored));
    else if (stored)
        stored();
}

void OpenActions::setSearchQuery(const QString &text)
{
    if (m_handlers.setSearchQuery)
        m_handlers.setSearchQuery(text);
}

void OpenActions::releaseSearchQuery(const QString &text)
{
    if (m_handlers.releaseSearchQuery)
        m_handlers.releaseSearchQuery(text);
}

void OpenActions::showNotice(const QString &text)
{
    if (m_handlers.showNotice)
        m_handlers.showNotice(text);
}

void OpenActions::showDocument(const ViewerArgs &document)
{
    // Goes straight to the router rather than through a handler, so it works with no handlers
    // installed.
    AppRouter::instance().push(QStringLiteral("/viewer"), QVariant::fromValue(document));
}

void OpenActions::removeDocument(const ViewerArgs &document)
{
    if (m_handlers.removeDocument)
        m_handlers.removeDocument(document);
}

} // namespace zuvo
