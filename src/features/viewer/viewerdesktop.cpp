#include "viewercontroller.h"

// The desktop chrome's state on the viewer controller: panel, ribbon and
// menu flags, and the outline the left panel shows.

namespace zuvo {

namespace {

template <typename T> bool assign(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void ViewerController::setLeftPanelOpen(bool on)
{
    if (assign(m_leftPanelOpen, on))
        emit chromeChanged();
}

void ViewerController::setLeftTab(int tab)
{
    if (assign(m_leftTab, tab))
        emit chromeChanged();
}

void ViewerController::setToolsPanelOpen(bool on)
{
    if (assign(m_toolsPanelOpen, on))
        emit chromeChanged();
}

void ViewerController::setToolsOverlayOpen(bool on)
{
    if (assign(m_toolsOverlayOpen, on))
        emit chromeChanged();
}

void ViewerController::setRibbonOpen(bool on)
{
    if (assign(m_ribbonOpen, on))
        emit chromeChanged();
}

void ViewerController::setRibbonTab(int tab)
{
    if (assign(m_ribbonTab, tab))
        emit chromeChanged();
}

void ViewerController::setFileMenuOpen(bool on)
{
    if (assign(m_fileMenuOpen, on))
        emit chromeChanged();
}

void ViewerController::loadOutline()
{
    // TODO(desktop frame): load the outline.
}

} // namespace zuvo
