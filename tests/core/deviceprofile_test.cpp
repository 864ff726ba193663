/*
 * Checks the rule that marks a device as low end, the page cache budget that follows from it, and
 * the parsing of a memory listing into MiB. Profiles are built from given counts, so only the last
 * two checks touch the real machine.
 */
#include "core/deviceprofile.h"

#include <gtest/gtest.h>

using zuvo::DeviceProfile;

TEST(DeviceProfile, LowEndRuleAndCacheBudget)
{
    struct {
        int cpus, ramMb;
        bool lowEnd;
    } cases[] = {
        {2, 16384, true},  // two processors, whatever the memory
        {4, 0, false},     // memory unknown: processors decide
        {4, 4096, true},   // exactly 4 GiB
        {4, 4097, false},
        {1, 0, true},
    };
    for (const auto &c : cases) {
        const DeviceProfile profile(c.cpus, c.ramMb);
        EXPECT_EQ(profile.isLowEnd(), c.lowEnd) << c.cpus << " cpus, " << c.ramMb << " MiB";
        // A low-end device gets 40 MiB (41943040 bytes) and any other 100 MiB (104857600 bytes).
        EXPECT_EQ(profile.pageCacheBytes(), c.lowEnd ? 41943040 : 104857600);
    }
}

TEST(DeviceProfile, MemoryProbe)
{
    // 16318888 kB / 1024 = 15936.4, so the MiB figure rounds down; a listing without a readable
    // MemTotal gives 0.
    EXPECT_EQ(DeviceProfile::parseMemInfoMb("MemTotal:       16318888 kB\nMemFree: 1 kB\n"), 15936);
    EXPECT_EQ(DeviceProfile::parseMemInfoMb("MemFree: 1 kB\n"), 0);
    EXPECT_EQ(DeviceProfile::parseMemInfoMb("MemTotal: lots\n"), 0);
    EXPECT_EQ(&DeviceProfile::current(), &DeviceProfile::current());
    EXPECT_GT(DeviceProfile::current().cpuCount(), 0);
}
