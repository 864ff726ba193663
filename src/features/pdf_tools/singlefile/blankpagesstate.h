#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

namespace zuvo {

// "/blank-pages": inserts 1 to 10 empty pages at the start, at the end or
// after a chosen page, each the size of the page they follow.
class BlankPagesState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    // "start", "end" or "after".
    Q_PROPERTY(QString where READ whereName NOTIFY changed)
    Q_PROPERTY(int afterPage READ afterPage NOTIFY changed)
    Q_PROPERTY(int amount READ amount NOTIFY changed)
    // The after-page slider: only for `after` on a document of two pages or more.
    Q_PROPERTY(bool showsAfterPage READ showsAfterPage NOTIFY changed)
public:
    enum class Where { start, end, after };

    explicit BlankPagesState(QObject *parent = nullptr);
    explicit BlankPagesState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF2F6FEB); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_con_blancas"); }

    Where where() const { return m_where; }
    QString whereName() const;
    int afterPage() const { return m_afterPage; }
    int amount() const { return m_amount; }
    bool showsAfterPage() const { return m_where == Where::after && pageCount() > 1; }

    // Unknown names are ignored.
    Q_INVOKABLE void setWhere(const QString &name);
    void setWhere(Where where);
    // Slider values, rounded to whole numbers and kept in range.
    Q_INVOKABLE void setAfterPage(double page);
    Q_INVOKABLE void setAmount(double amount);

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    void onLoaded() override;

private:
    Where m_where = Where::end;
    int m_afterPage = 1;
    int m_amount = 1;
};

} // namespace zuvo
