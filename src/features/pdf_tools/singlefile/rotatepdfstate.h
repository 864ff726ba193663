#pragma once

#include "features/pdf_tools/singlepdftoolstate.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

// "/rotate": turns all, odd, even or chosen pages by quarter turns, added to
// each page's own rotation.
class RotatePdfState : public SinglePdfToolState {
    Q_OBJECT
    QML_ELEMENT
    // Quarter turns clockwise: 1, 2 or 3.
    Q_PROPERTY(int turns READ turns WRITE setTurns NOTIFY changed)
    // "all", "odd", "even" or "custom".
    Q_PROPERTY(QString scope READ scopeKey WRITE setScopeKey NOTIFY changed)
    // The page list used while the scope is "custom"; kept meanwhile.
    Q_PROPERTY(QString pages READ pages WRITE setPages NOTIFY changed)
    Q_PROPERTY(QString pagesHint READ pagesHint NOTIFY changed)
    Q_PROPERTY(QString pagesError READ pagesError NOTIFY changed)
public:
    enum class Scope { all, odd, even, custom };

    explicit RotatePdfState(QObject *parent = nullptr);
    explicit RotatePdfState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFFC77A0B); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("rotate_right"); }
    QString outputSuffix() const override { return QStringLiteral("_girado"); }
    bool canRun() const override;

    int turns() const { return m_turns; }
    void setTurns(int turns); // other values are ignored
    Scope scope() const { return m_scope; }
    void setScope(Scope scope);
    QString scopeKey() const;
    void setScopeKey(const QString &key); // unknown keys are ignored
    QString pages() const { return m_pages; }
    void setPages(const QString &pages);
    QString pagesHint() const;
    QString pagesError() const;

    // The pages the scope selects in the loaded document; none when the
    // typed list is not valid.
    std::optional<QList<int>> selection() const;
    // The output: every page in order, the selected ones turned.
    QList<PageEdit> edits() const;

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;

private:
    int m_turns = 1;
    Scope m_scope = Scope::all;
    QString m_pages;
};

} // namespace zuvo
