/*
 * Narrows a FormSession to the fillable widgets of one page and adds layout roles. These are
 * computed from each widget's box and a scale: the on-screen page width divided by the page width
 * in points. Metrics are recomputed on every data() call, so a new page width needs only a
 * dataChanged over all rows, while a new page re-runs the filter.
 */
#include "formpagemodel.h"

#include <algorithm>

namespace zuvo {

FormEditorMetrics formEditorMetrics(const PdfFormField &field, double scale)
{
    FormEditorMetrics m;
    // Example: l=100, t=200, r=300, b=220 at scale 1.5 give a box at (150,300) of 300×30.
    m.box = QRectF(field.l * scale, field.t * scale, (field.r - field.l) * scale, (field.b - field.t) * scale);
    const double h = m.box.height();
    switch (field.type) {
    case PdfFormFieldType::text:
        // Single-line text uses 62% of the box height (h=30 gives 18.6); multi-line uses a scaled
        // 12 pt; both are held within 6..40.
        m.fontSize = std::clamp(field.ml ? scale * 12 : h * 0.62, 6.0, 40.0);
        m.sidePadding = std::max(2.5 * scale, 2.0);
        m.topPadding = field.ml ? 2 * scale : 0;
        break;
    case PdfFormFieldType::combo:
    case PdfFormFieldType::list:
        m.fontSize = std::clamp(h * 0.6, 6.0, 20.0);
        m.sidePadding = 2 * scale;
        m.arrowSize = std::max(0.7 * h, 10.0);
        break;
    case PdfFormFieldType::checkbox: {
        const double mark = std::max(h, 8.0);
        // The mark is at least 8 and shrinks to fit the box's smaller side: a 6×6 box gives mark 8
        // × min(1, 6/8) = 6.
        m.markSize = mark * std::min(1.0, std::min(m.box.width(), h) / mark);
        break;
    }
    case PdfFormFieldType::radio:
    case PdfFormFieldType::other: break;
    }
    return m;
}

FormPageModel::FormPageModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void FormPageModel::setSession(FormSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    setSourceModel(session);
    emit sessionChanged();
}

void FormPageModel::setPage(int page)
{
    if (m_page == page)
        return;
    m_page = page;
    invalidateFilter();
    emit pageChanged();
}

void FormPageModel::setPageWidth(qreal width)
{
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    emit pageWidthChanged();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {BoxRole, FontSizeRole, SidePaddingRole, TopPaddingRole, ArrowSizeRole, MarkSizeRole});
}

double FormPageModel::scale() const
{
    if (!m_session)
        return 0;
    const QList<int> rows = m_session->onPage(m_page);
    // All widgets of a page carry the page's width.
    const double pw = rows.isEmpty() ? 0 : m_session->fields()[rows.first()].pw;
    return pw > 0 ? m_pageWidth / pw : 0;
}

bool FormPageModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // Rows past the end of the session's field list are rejected instead of being read.
    if (!m_session || sourceRow >= m_session->fields().size())
        return false;
    const PdfFormField &f = m_session->fields()[sourceRow];
    return f.page == m_page && f.fillable();
}

QVariant FormPageModel::data(const QModelIndex &index, int role) const
{
    // Roles below BoxRole go to the session unchanged, so every FormSession role must be numbered
    // below BoxRole or it would be hidden here.
    if (role < BoxRole)
        return QSortFilterProxyModel::data(index, role);
    if (!index.isValid() || !m_session)
        return {};
    const FormEditorMetrics m = formEditorMetrics(m_session->fields()[mapToSource(index).row()], scale());
    switch (role) {
    case BoxRole: return m.box;
    case FontSizeRole: return m.fontSize;
    case SidePaddingRole: return m.sidePadding;
    case TopPaddingRole: return m.topPadding;
    case ArrowSizeRole: return m.arrowSize;
    case MarkSizeRole: return m.markSize;
    default: return {};
    }
}

QHash<int, QByteArray> FormPageModel::roleNames() const
{
    // The session's role names come first, and the layout roles are added to them, so QML sees
    // both sets on each row.
    QHash<int, QByteArray> names = FormSession::roles();
    names.insert({{BoxRole, "box"},
                  {FontSizeRole, "fontSize"},
                  {SidePaddingRole, "sidePadding"},
                  {TopPaddingRole, "topPadding"},
                  {ArrowSizeRole, "arrowSize"},
                  {MarkSizeRole, "markSize"}});
    return names;
}

} // namespace zuvo
