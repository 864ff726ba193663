/*
 * Builds the light and dark palettes from ARGB tables whose order follows one list of member
 * pointers, and walks that same list to blend two palettes channel by channel and to compare them.
 * contrast stands apart from any palette and rates two colours by relative luminance.
 */
#include "zuvocolors.h"

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace {

// The members in their order, so lerp and == visit each colour once.
constexpr QColor ZuvoColors::*kMembers[] = {
    &ZuvoColors::primary,     &ZuvoColors::primaryHover,   &ZuvoColors::primaryPressed,
    &ZuvoColors::primarySoft, &ZuvoColors::accent,         &ZuvoColors::text,
    &ZuvoColors::textMuted,   &ZuvoColors::textFaint,      &ZuvoColors::background,
    &ZuvoColors::surface,     &ZuvoColors::surfaceAlt,     &ZuvoColors::surfaceVariant,
    &ZuvoColors::border,      &ZuvoColors::success,        &ZuvoColors::warning,
    &ZuvoColors::error,       &ZuvoColors::info,
};

// Entry i of values goes to kMembers[i], so each table must list its 17 colours in kMembers'
// order.
ZuvoColors fromArgb(const QRgb (&values)[17])
{
    ZuvoColors c;
    for (size_t i = 0; i < 17; ++i)
        c.*kMembers[i] = QColor::fromRgba(values[i]);
    return c;
}

// Rounds to the nearest integer: mix(0, 255, 0.5) is 127.5, which lround makes 128.
int mix(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

} // namespace

ZuvoColors ZuvoColors::light()
{
    return fromArgb({0xFFE62129, 0xFFC91B23, 0xFFA9151C, 0xFFFFF0F1, 0xFFC91B23, 0xFF171719,
                     0xFF686870, 0xFF85858D, 0xFFF5F5F7, 0xFFFFFFFF, 0xFFECECF0, 0xFFF2F2F5,
                     0xFFE5E5EA, 0xFF16845B, 0xFFA76508, 0xFFC62828, 0xFF2F6FEB});
}

ZuvoColors ZuvoColors::dark()
{
    return fromArgb({0xFFE62129, 0xFFF03A41, 0xFFC91B23, 0xFF3A1418, 0xFFFF6B72, 0xFFF2F2F5,
                     0xFFB0B0BA, 0xFF8E8E99, 0xFF0E0E11, 0xFF1A1A1F, 0xFF131317, 0xFF24242B,
                     0xFF2E2E36, 0xFF3DBE8B, 0xFFE0A044, 0xFFFF6B6B, 0xFF6C9BFF});
}

ZuvoColors ZuvoColors::lerp(const ZuvoColors &other, double t) const
{
    ZuvoColors out;
    for (auto member : kMembers) {
        const QRgb a = (this->*member).rgba();
        const QRgb b = (other.*member).rgba();
        out.*member = QColor::fromRgba(qRgba(mix(qRed(a), qRed(b), t), mix(qGreen(a), qGreen(b), t),
                                             mix(qBlue(a), qBlue(b), t), mix(qAlpha(a), qAlpha(b), t)));
    }
    return out;
}

bool ZuvoColors::operator==(const ZuvoColors &other) const
{
    // Compares the 8-bit ARGB values rather than using QColor's own equality, so colours of
    // different specs that give the same ARGB count as equal.
    for (auto member : kMembers)
        if ((this->*member).rgba() != (other.*member).rgba())
            return false;
    return true;
}

double ZuvoColors::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Turns each sRGB channel in 0..1 into linear light before the weighted sum.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top, and each side gets 0.05 added. Black on white gives (1 +
    // 0.05) / (0 + 0.05) = 21, and any colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace zuvo
