/*
 * Maps a key press and its modifiers to one editor action, and walks up the focus's parent items
 * to find whether typing happens in an editable text field.
 */
#include "editorkeys.h"

#include <QQuickItem>

namespace zuvo {

EditorKeyAction editorKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    using A = EditorKeyAction;
    // The keypad flag is dropped so that keypad Delete, Minus and Equal match exactly like the
    // main keys.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const bool command = held == Qt::ControlModifier || held == Qt::MetaModifier;
    const bool commandShift = held == (Qt::ControlModifier | Qt::ShiftModifier)
                              || held == (Qt::MetaModifier | Qt::ShiftModifier);

    if (held == Qt::NoModifier)
        return key == Qt::Key_Delete || key == Qt::Key_Backspace ? A::deleteSelected : A::none;
    if (commandShift)
        return key == Qt::Key_Z ? A::redo : A::none;
    if (!command)
        return A::none;
    switch (key) {
    case Qt::Key_Z: return A::undo;
    case Qt::Key_Equal: return A::zoomIn;
    case Qt::Key_Minus: return A::zoomOut;
    // Control+0 stays free.
    case Qt::Key_0: return held == Qt::MetaModifier ? A::resetZoom : A::none;
    default: return A::none;
    }
}

bool typingInTextField(const QQuickItem *focus)
{
    // Checks the focused item, then every ancestor; a null focus yields false at once.
    for (const QQuickItem *item = focus; item; item = item->parentItem())
        if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            && !item->property("readOnly").toBool())
            return true;
    return false;
}

} // namespace zuvo
