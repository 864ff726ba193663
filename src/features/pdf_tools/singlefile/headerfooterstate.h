/*
 * Declares the header and footer tool, whose texts and size are QML properties stored in plain
 * fields, and the option-free grayscale tool. Both derive from the stamp tool base and supply a
 * run, a preview painter and a preview key. The private painter is the one place that turns the
 * options into drawing.
 */
#pragma once

#include "stamptoolstate.h"

namespace zuvo {

// "/header-footer": a line of text above and below every page.
class HeaderFooterState : public StampToolState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString header READ header WRITE setHeader NOTIFY changed)
    Q_PROPERTY(QString footer READ footer WRITE setFooter NOTIFY changed)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed) // of the page height, 0.010..0.028
public:
    explicit HeaderFooterState(QObject *parent = nullptr);
    explicit HeaderFooterState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString header() const { return m_header; }
    void setHeader(const QString &header);
    QString footer() const { return m_footer; }
    void setFooter(const QString &footer);
    double size() const { return m_size; }
    void setSize(double size);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF0F8E86u); }
    QString actionLabel() const override;
    // Blank text counts as absent, so a header of spaces with an empty footer cannot run.
    bool canRun() const override { return !m_header.trimmed().isEmpty() || !m_footer.trimmed().isEmpty(); }
    QString outputSuffix() const override { return QStringLiteral("_encabezado"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    PreviewPainter previewPainter() const override;
    QVariant previewKey() const override;

private:
    // Shared by process and previewPainter, so the preview draws the same as the output.
    StampPainter painter() const;

    QString m_header;
    // The default footer lets the tool run with no input. The default size of 0.016 sits inside
    // the setter's 0.010 to 0.028 range.
    QString m_footer = QStringLiteral("Documento · [n] / [total]");
    double m_size = 0.016;
};

// "/grayscale": every page in greys.
class GrayscalePdfState : public StampToolState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit GrayscalePdfState(QObject *parent = nullptr);
    explicit GrayscalePdfState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF16845Bu); }
    QString actionLabel() const override;
    QString outputSuffix() const override { return QStringLiteral("_grises"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    PreviewPainter previewPainter() const override;
    // Constant: painted once per document.
    QVariant previewKey() const override { return QStringLiteral("gray"); }
};

} // namespace zuvo
