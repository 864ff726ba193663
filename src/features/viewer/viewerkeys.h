#pragma once

#include <Qt>

namespace zuvo {

// What a key press means on the viewer screen.
enum class ViewerKeyAction {
    none, focusSearch, escape, openPdf, saveCopy, print, closeTab, zoomUp, zoomDown, fitWidth,
    goToPage, nextTab, previousTab, toggleFullScreen, nextMatch, previousMatch,
};

// The viewer's shortcut table. Each combination matches only with exactly its
// modifiers held (the keypad flag aside, which tells the numeric-pad keys
// apart); Ctrl and Meta (the Super key) both work where the table says so.
// Qt reports Shift+= as the + key and Shift+Tab as Backtab, so those forms
// count as what was typed. Pure.
ViewerKeyAction viewerKeyAction(int key, Qt::KeyboardModifiers modifiers);

} // namespace zuvo
