#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

// "/delete-pages": leaves out the pages the user types; at least one page
// must remain.
class DeletePagesState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pages READ pages WRITE setPages NOTIFY changed)
    Q_PROPERTY(QString pagesHint READ pagesHint NOTIFY changed)
    // The invalid-pages text, else "You cannot delete every page." when the
    // list covers the document, else empty.
    Q_PROPERTY(QString pagesError READ pagesError NOTIFY changed)
    // "2 pages will be deleted and 3 will remain.", or the prompt to type
    // pages while there is nothing that can be deleted.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
public:
    explicit DeletePagesState(QObject *parent = nullptr);
    explicit DeletePagesState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFFE0603F); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("delete_outline"); }
    QString outputSuffix() const override { return QStringLiteral("_sin_paginas"); }
    bool canRun() const override;

    QString pages() const { return m_pages; }
    void setPages(const QString &pages);
    QString pagesHint() const;
    QString pagesError() const;
    QString summary() const;

    // The pages to delete; none when the list is not valid.
    std::optional<QList<int>> selection() const;
    // The output: the pages that are not selected, in order.
    QList<PageEdit> edits() const;

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;

private:
    QString m_pages;
};

} // namespace zuvo
