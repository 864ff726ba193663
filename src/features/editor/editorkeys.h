#pragma once

#include <Qt>

class QQuickItem;

namespace zuvo {

// What a key press means on the editor screen.
enum class EditorKeyAction { none, undo, redo, zoomIn, zoomOut, resetZoom, deleteSelected };

// The editor's shortcut table. A combination matches only with exactly its
// modifiers held (the keypad flag aside); Control and Meta (the Super key)
// both work, except Meta+0 alone resets the zoom. Qt reports Shift+Z as Z
// with Shift held. Pure; the caller decides what typing in a field leaves alone.
EditorKeyAction editorKeyAction(int key, Qt::KeyboardModifiers modifiers);

// Whether the keyboard focus is on an editable text field or inside one:
// `focus` (may be null) is, or has an ancestor that is, a TextInput or
// TextEdit that is not read-only.
bool typingInTextField(const QQuickItem *focus);

} // namespace zuvo
