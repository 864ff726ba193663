/*
 * Maps one key press and its modifiers to a viewer action through a chain of checks. The keypad
 * flag is split off first. The remaining modifiers must then equal one combination exactly before
 * the key is looked up, so any extra modifier yields none.
 */
#include "viewerkeys.h"

namespace zuvo {

ViewerKeyAction viewerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    using A = ViewerKeyAction;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Keypad keys carry the keypad flag. Removing it lets Ctrl with the keypad + still count as
    // Ctrl held alone.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const bool command = held == Qt::ControlModifier || held == Qt::MetaModifier;
    const bool ctrlShift = held == (Qt::ControlModifier | Qt::ShiftModifier);

    if (held == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Escape: return A::escape;
        case Qt::Key_F11: return A::toggleFullScreen;
        case Qt::Key_F3: return A::nextMatch;
        default: return A::none;
        }
    }
    if (held == Qt::ShiftModifier)
        return key == Qt::Key_F3 ? A::previousMatch : A::none;
    if (ctrlShift) {
        // Ctrl+Shift+= arrives as + on most layouts; Ctrl+Shift+Tab as Backtab.
        if (!keypad && (key == Qt::Key_Equal || key == Qt::Key_Plus))
            return A::zoomUp;
        if (key == Qt::Key_Backtab || key == Qt::Key_Tab)
            return A::previousTab;
        return A::none;
    }
    if (!command)
        return A::none;
    // Ctrl+Tab is the one command entry that excludes Meta. Meta+Tab falls through to the switches
    // below and gets none.
    if (held == Qt::ControlModifier && key == Qt::Key_Tab)
        return A::nextTab;
    switch (key) {
    case Qt::Key_Plus: return A::zoomUp;
    case Qt::Key_Minus: return A::zoomDown;
    case Qt::Key_0: return A::fitWidth;
    default: break;
    }
    // Keypad keys get only the zoom entries above. A keypad = does not zoom up the way the main =
    // does.
    if (keypad)
        return A::none;
    switch (key) {
    case Qt::Key_F: return A::focusSearch;
    case Qt::Key_O: return A::openPdf;
    case Qt::Key_S: return A::saveCopy;
    case Qt::Key_P: return A::print;
    case Qt::Key_W: return A::closeTab;
    case Qt::Key_Equal: return A::zoomUp;
    case Qt::Key_G: return A::goToPage;
    default: return A::none;
    }
}

} // namespace zuvo
