#pragma once

#include "stamptoolstate.h"

namespace zuvo {

// "/page-numbers": a number on every page.
class PageNumbersState : public StampToolState {
    Q_OBJECT
    QML_ELEMENT
    // NumberPosition and NumberStyle as their declaration index.
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(int style READ style WRITE setStyle NOTIFY changed)
    // Font size as a fraction of the page height, 0.012..0.035.
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    // The number printed on page 1, at least 1 ("start" is the frame's).
    Q_PROPERTY(int startNumber READ startNumber WRITE setStartNumber NOTIFY changed)
    // "Page" in the interface language.
    Q_PROPERTY(QString pageWord READ pageWord NOTIFY changed)
public:
    explicit PageNumbersState(QObject *parent = nullptr);
    explicit PageNumbersState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    int position() const { return int(m_position); }
    void setPosition(int position);
    int style() const { return int(m_style); }
    void setStyle(int style);
    double size() const { return m_size; }
    void setSize(double size);
    int startNumber() const { return m_start; }
    void setStartNumber(int start);
    QString pageWord() const;

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF2F6FEBu); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("format_list_numbered"); }
    QString outputSuffix() const override { return QStringLiteral("_numerado"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    PreviewPainter previewPainter() const override;
    QVariant previewKey() const override;

private:
    StampPainter painter() const;

    NumberPosition m_position = NumberPosition::bottomCenter;
    NumberStyle m_style = NumberStyle::nOfTotal;
    double m_size = 0.018;
    int m_start = 1;
};

} // namespace zuvo
