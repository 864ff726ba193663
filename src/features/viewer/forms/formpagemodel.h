#pragma once

#include "formsession.h"

#include <QPointer>
#include <QRectF>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// How one editor lies over its widget, `scale` logical pixels per point.
struct FormEditorMetrics {
    QRectF box;              // relative to the page's top-left corner on screen
    double fontSize = 0;     // text: 0.62 x height one-line, 12 x scale multi-line, within 6..40;
                             // combo and list: 0.6 x height within 6..20
    double sidePadding = 0;  // text max(2.5 x scale, 2); combo and list 2 x scale
    double topPadding = 0;   // multi-line text 2 x scale
    double arrowSize = 0;    // combo and list max(0.7 x height, 10)
    double markSize = 0;     // check box: max(height, 8), shrunk to fit the box
};
FormEditorMetrics formEditorMetrics(const PdfFormField &field, double scale);

// The editors of one page: the session's fillable widgets on `page` (0-based),
// each with its box on a page drawn `pageWidth` logical pixels wide. Rows keep
// their identity while the page is zoomed or scrolled, so an editor keeps its
// focus and text. Interface thread.
class FormPageModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::FormSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY pageWidthChanged)
public:
    enum Role {
        BoxRole = FormSession::RowRole + 100, // QRectF
        FontSizeRole,
        SidePaddingRole,
        TopPaddingRole,
        ArrowSizeRole,
        MarkSizeRole,
    };

    explicit FormPageModel(QObject *parent = nullptr);

    FormSession *session() const { return m_session; }
    void setSession(FormSession *session);
    int page() const { return m_page; }
    void setPage(int page);
    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    // Logical pixels per point: the page's width on screen over its width in points.
    double scale() const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sessionChanged();
    void pageChanged();
    void pageWidthChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<FormSession> m_session;
    int m_page = -1;
    qreal m_pageWidth = 0;
};

} // namespace zuvo
