#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"

#include <QStringList>

#include <optional>

namespace zuvo {

// "/find-redact": covers every occurrence of the typed words or numbers with
// black boxes. Pages with matches become pictures; the others are copied
// unchanged. A page where a term is only in what an annotation or a field
// says without showing it is redrawn too, so nothing of it is left.
class FindRedactState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString terms READ terms WRITE setTerms NOTIFY changed)
    // "12 matches redacted." after a search, until the terms are edited; else empty.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
public:
    explicit FindRedactState(QObject *parent = nullptr);
    explicit FindRedactState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    // `text` cut at every ",", ";" and line break, each piece trimmed, empty
    // ones dropped; repeats stay.
    static QStringList searchTerms(const QString &text);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFFE0603F); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_censurado"); }
    bool canRun() const override { return !searchTerms(m_terms).isEmpty(); }

    QString terms() const { return m_terms; }
    // Every edit forgets the last count.
    void setTerms(const QString &terms);
    std::optional<int> lastCount() const { return m_lastCount; }
    QString countText() const;

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;

private:
    QString m_terms;
    std::optional<int> m_lastCount;
};

} // namespace zuvo
