/*
 * Declares the crop tool's state: four margin properties exposed to QML, each read straight from
 * its field and written through one shared setter, plus the title, colour, icon and output-name
 * overrides of the stamp tool base. canRun judges the margins in pairs, so a run is blocked by
 * their sum rather than by any single value.
 */
#pragma once

#include "stamptoolstate.h"

namespace zuvo {

// "/crop": cuts the same margins off every page.
class CropPdfState : public StampToolState {
    Q_OBJECT
    QML_ELEMENT
    // Fractions of the page width (left, right) or height (top, bottom), 0..0.45.
    Q_PROPERTY(double left READ left WRITE setLeft NOTIFY changed)
    Q_PROPERTY(double top READ top WRITE setTop NOTIFY changed)
    Q_PROPERTY(double right READ right WRITE setRight NOTIFY changed)
    Q_PROPERTY(double bottom READ bottom WRITE setBottom NOTIFY changed)
public:
    explicit CropPdfState(QObject *parent = nullptr);
    explicit CropPdfState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    double left() const { return m_left; }
    void setLeft(double value) { setMargin(m_left, value); }
    double top() const { return m_top; }
    void setTop(double value) { setMargin(m_top, value); }
    double right() const { return m_right; }
    void setRight(double value) { setMargin(m_right, value); }
    double bottom() const { return m_bottom; }
    void setBottom(double value) { setMargin(m_bottom, value); }

    QString titleA() const override;
    QString titleB() const override;
    QString subtitle() const override;
    QColor toolColor() const override { return QColor(0xFF16845Bu); }
    QString actionLabel() const override;
    QString actionIcon() const override { return QStringLiteral("crop"); }
    // The kept width and height must stay above 10 % of the page.
    bool canRun() const override { return m_left + m_right < 0.9 && m_top + m_bottom < 0.9; }
    QString outputSuffix() const override { return QStringLiteral("_recortado"); }

protected:
    QFuture<std::optional<QByteArray>> process(const PdfSource &source) override;
    PreviewPainter previewPainter() const override;
    QVariant previewKey() const override;

private:
    // Shared by the four setters; it takes the field by reference, so one check covers every side.
    void setMargin(double &margin, double value);

    // All four margins start at 0.05, which keeps 90 % of the width and height and lets canRun
    // pass at once. Two opposite margins at 0.45 each sum to 0.9 and block it.
    double m_left = 0.05;
    double m_top = 0.05;
    double m_right = 0.05;
    double m_bottom = 0.05;
};

} // namespace zuvo
