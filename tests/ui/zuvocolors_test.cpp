/*
 * Checks two fixed palette colours, and that lerp gives each palette at 0 and 1 and blends channel
 * by channel in between.
 */
#include "ui/zuvocolors.h"

#include <gtest/gtest.h>

using zuvo::ZuvoColors;

TEST(ZuvoColors, PalettesAndInterpolation)
{
    const ZuvoColors light = ZuvoColors::light();
    const ZuvoColors dark = ZuvoColors::dark();
    EXPECT_EQ(light.primary.rgba(), 0xFFE62129u);
    EXPECT_EQ(dark.background.rgba(), 0xFF0E0E11u);
    EXPECT_EQ(light.lerp(dark, 0), light);
    EXPECT_EQ(light.lerp(dark, 1), dark);
    const QColor half = light.lerp(dark, 0.5).background; // F5 -> 0E per channel
    // 0xF5 + 0x0E is 259; the test expects the midpoint 129.5 to round up to 130.
    EXPECT_EQ(half.red(), (0xF5 + 0x0E + 1) / 2);
    EXPECT_EQ(light.lerp(dark, 0.5).primary, light.primary); // same in both palettes
}
