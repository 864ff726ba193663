/*
 * Names the editor's tools and carries the "/edit" route argument. EditorTool values index
 * editorToolNames(), so the enum and the list must keep the same order, 17 entries each.
 * EditorArgs pairs a ViewerArgs document with the starting tool and shows QML the tool by its
 * name.
 */
#pragma once

#include "core/viewerargs.h"

#include <QStringList>

namespace zuvo {

// The editor's tools, in their declared order.
enum class EditorTool {
    select, text, highlight, ink, rect, ellipse, redact, signature, image, line, arrow,
    underline, strikeout, stamp, note, eraser, editText,
};

inline const QStringList &editorToolNames()
{
    static const QStringList names{
        QStringLiteral("select"), QStringLiteral("text"), QStringLiteral("highlight"),
        QStringLiteral("ink"), QStringLiteral("rect"), QStringLiteral("ellipse"),
        QStringLiteral("redact"), QStringLiteral("signature"), QStringLiteral("image"),
        QStringLiteral("line"), QStringLiteral("arrow"), QStringLiteral("underline"),
        QStringLiteral("strikeout"), QStringLiteral("stamp"), QStringLiteral("note"),
        QStringLiteral("eraser"), QStringLiteral("editText")};
    return names;
}

// at() works because every enumerator has a name at its own index.
inline QString editorToolName(EditorTool tool) { return editorToolNames().at(int(tool)); }

// The first tool whose name equals `name` exactly; `text` when none does.
inline EditorTool editorToolFromName(const QString &name)
{
    const qsizetype i = editorToolNames().indexOf(name);
    // indexOf is case-sensitive. "ink" sits at 3 and gives EditorTool::ink, while "Ink" is not
    // found and falls back to text.
    return i < 0 ? EditorTool::text : EditorTool(i);
}

// The route argument of "/edit": the document and the tool selected at start.
class EditorArgs {
    Q_GADGET
    QML_VALUE_TYPE(editorArgs)
    QML_UNCREATABLE("made by the opening routines")
    Q_PROPERTY(zuvo::ViewerArgs document READ document CONSTANT)
    Q_PROPERTY(QString tool READ toolName CONSTANT)
public:
    EditorArgs() = default;
    EditorArgs(ViewerArgs document, EditorTool tool) : m_document(std::move(document)), m_tool(tool) {}
    const ViewerArgs &document() const { return m_document; }
    EditorTool tool() const { return m_tool; }
    QString toolName() const { return editorToolName(m_tool); }

private:
    ViewerArgs m_document;
    // A default-made EditorArgs starts on text, the same fallback as an unknown name.
    EditorTool m_tool = EditorTool::text;
};

} // namespace zuvo

// This lets EditorArgs travel inside a QVariant, the form route arguments take.
Q_DECLARE_METATYPE(zuvo::EditorArgs)
