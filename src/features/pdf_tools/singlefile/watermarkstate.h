/*
 * The watermark tool's state: a StampToolState that draws one text over every page, with
 * properties for the text, opacity, size, diagonal angle and repetition. All five properties
 * notify through the same `changed` signal as the base's own properties. The run, the preview and
 * the stamp drawing are supplied by the overrides of process, previewPainter, previewKey and
 * painter.
 */
#pragma once

#include "stamptoolstate.h"

namespace zuvo {

// "/watermark": a text over every page.
class WatermarkState : public StampToolState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY changed) // 0.05..0.6
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)          // of the page height, 0.03..0.16
    Q_PROPERTY(bool diagonal READ diagonal WRITE setDiagonal NOTIFY changed)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY changed)
public:
    explicit WatermarkState(QObject *parent = nullptr);
    // Takes the services the base runs with, so a test can hand in its own.
    explicit WatermarkState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    double size() const { return m_size; }
    void setSize(double size);
    bool diagonal() const { return m_diagonal; }
    void setDiagonal(bool diagonal);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF7A55E0u); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("water_drop"); }
    // Text that is only spaces counts as empty, so no watermark of blanks can run; actionEnabled
    // in the base also needs a loaded file.
    bool canRun() const override { return !m_text.trimmed().isEmpty(); }
    // Through the base's outputName, "Contrato.pdf" is saved as "Contrato_marca.pdf".
    QString outputSuffix() const override { return QStringLiteral("_marca"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    PreviewPainter previewPainter() const override;
    QVariant previewKey() const override;

private:
    StampPainter painter() const;

    QString m_text = QStringLiteral("CONFIDENCIAL");
    double m_opacity = 0.18;
    double m_size = 0.08;
    bool m_diagonal = true;
    bool m_repeat = false;
};

} // namespace zuvo
