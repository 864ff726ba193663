#pragma once

#include "features/editor/domain/pageoverlay.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/textblocks.h"

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace zuvo {

class EditorController;

// The text edit in progress. It refers to its overlays by id: an edit whose
// replacement has left the page changes nothing.
struct _EditSession {
    int page = 0;
    int overlay = 0;       // the replacement text
    QList<int> covers;     // its covers, in page order
    QString startText;
    double startFontSize = 0;
    QRgb startColor = 0;
    double startLeft = 0;
    double startTop = 0;
    bool reopened = false;
    // A new edit taken back untouched leaves the page as it found it: its
    // history and whether the document was changed.
    QList<OverlayList> undoBefore;
    QList<OverlayList> redoBefore;
    bool dirtyBefore = false;
};

// The editor's Edit text tool: the page's text blocks and raster, tapping a
// block to cover it and put an editable replacement on top, reopening,
// finishing and restoring, and the text inspector that edits the
// replacement. Owned by its EditorController, whose overlays and history it
// changes; interface thread. Everything shown notifies through changed(),
// which follows the editor's.
class EditTextTool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the editor's")
    // 0 words, 1 lines, 2 paragraphs.
    Q_PROPERTY(int granularity READ granularity WRITE setGranularity NOTIFY changed)
    // {value, label} for the three levels.
    Q_PROPERTY(QVariantList granularities READ granularities NOTIFY changed)
    // The hint under the levels: no editable text, or tap an outlined text.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    // The replacement's text when the edit began; the field takes it then.
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldReset)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY changed)
    Q_PROPERTY(double sliderPoints READ sliderPoints NOTIFY changed) // 4..96
    Q_PROPERTY(bool bold READ bold NOTIFY changed)
    Q_PROPERTY(QString family READ family NOTIFY changed)           // "" for Sans
    Q_PROPERTY(QVariantList families READ families CONSTANT)        // {value, label}
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // {color, original} swatches: the original colour first, then the palette.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
public:
    static constexpr double kRasterScale = 1.5; // pixels per point
    static constexpr double kReopenGrow = 4;    // pixels around a replacement

    explicit EditTextTool(EditorController &editor);

    int granularity() const { return m_granularity; }
    void setGranularity(int level);
    QVariantList granularities() const;
    QString hint() const;
    bool editing() const;
    QString fieldText() const { return m_fieldText; }
    QString sizeLabel() const;
    double sliderPoints() const;
    double sizePoints() const; // the replacement's size in points, 0 without an edit
    bool bold() const;
    QString family() const;
    static QVariantList families();
    QColor color() const;
    QVariantList swatches() const;

    // --- for the editor ----------------------------------------------------
    // Loads the current page's blocks, then its raster, once a page.
    void _loadRuns();
    // A tap with Edit text at `p`, pixels of a page box of `box`.
    void tap(QPointF p, QSizeF box);
    // Ends the edit in progress: an untouched new edit is taken back.
    void _finishEdit();
    // Undo and Redo end the edit first; answers true when taking back an
    // untouched new edit was the whole of an Undo.
    bool endBeforeHistory(bool undo);
    // The edit ends without finishing when its replacement left the page
    // (Delete took its group).
    void forgetIfGone();
    // Whether `id` is the replacement of the edit in progress.
    bool isEditedText(int id) const { return m_edit && m_edit->overlay == id; }
    // A drag began moving the replacement: that counts as a change.
    void noteMoved() { m_moved = m_edit.has_value(); }
    const std::optional<_EditSession> &activeEdit() const { return m_edit; }
    int nextGroupId() const { return m_nextGroupId; }
    // The page's blocks at the chosen level, none while not loaded.
    QList<TextBlock> _currentBlocks() const;
    bool blocksLoaded(int page) const { return m_blocks.contains(page); }
    const RenderedPage *render(int page) const;
    // The block boxes the canvas outlines.
    QList<QRectF> shownBlocks() const;

    // --- the inspector ------------------------------------------------------
    Q_INVOKABLE void setText(const QString &text);
    Q_INVOKABLE void smaller();
    Q_INVOKABLE void bigger();
    Q_INVOKABLE void setSizePoints(double points);
    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void setFamily(const QString &family);
    Q_INVOKABLE void setColor(const QColor &color);
    Q_INVOKABLE void _restoreOriginal();
    Q_INVOKABLE void done() { _finishEdit(); }

signals:
    void changed();
    void fieldReset();

private:
    void _beginEdit(const TextBlock &block);
    void _reopenEdit(const PageOverlay &overlay);
    const PageOverlay *editedOverlay() const;
    bool untouched() const;
    void removeGroupOf(const _EditSession &edit);
    void change(const std::function<void(PageOverlay &)> &fn);
    double pageHeightPts() const;

    EditorController &m_editor;
    QMap<int, PageTextBlocks> m_blocks;
    QMap<int, RenderedPage> m_renders;
    QSet<int> m_loading;
    int m_granularity = 1;
    std::optional<_EditSession> m_edit;
    bool m_moved = false;
    int m_nextGroupId = 1;
    QString m_fieldText;
};

} // namespace zuvo
