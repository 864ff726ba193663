#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

// "/duplicate-pages": repeats each chosen page right after itself.
class DuplicatePagesState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pages READ pages WRITE setPages NOTIFY changed)
    Q_PROPERTY(QString pagesHint READ pagesHint NOTIFY changed)
    Q_PROPERTY(QString pagesError READ pagesError NOTIFY changed)
    // Extra copies of each chosen page: 1 to 5.
    Q_PROPERTY(int copies READ copies WRITE setCopies NOTIFY changed)
public:
    explicit DuplicatePagesState(QObject *parent = nullptr);
    explicit DuplicatePagesState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF7A55E0); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_duplicado"); }
    bool canRun() const override;

    QString pages() const { return m_pages; }
    void setPages(const QString &pages);
    QString pagesHint() const;
    QString pagesError() const;
    int copies() const { return m_copies; }
    void setCopies(int copies); // other values are ignored

    // The pages to repeat; none when the list is not valid.
    std::optional<QList<int>> selection() const;
    // The output: every page in order, each chosen one followed by its copies.
    QList<PageEdit> edits() const;

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;

private:
    QString m_pages;
    int m_copies = 1;
};

} // namespace zuvo
