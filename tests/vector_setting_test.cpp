// RAYLATTICE_VECTOR as the front ends read it, and the switch it sets.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/vector_setting.h"
#include "core/scenes/vector_cast.h"
#include "core/scenes/vector_switch.h"

namespace {

struct setting_case {
    const char *value;  // nullptr: not set
    bool off;
};

// "off" alone switches it off: not a spelling of it, not a false value.
const setting_case setting_cases[] = {
    {"off", true},  {nullptr, false}, {"", false},  {"OFF", false}, {"Off", false},
    {"off ", false}, {"0", false},    {"no", false}, {"on", false},
};

TEST(VectorSetting, OffAloneSwitchesTheVectorCastOff)
{
    for (const setting_case &c : setting_cases)
        EXPECT_EQ(vector_setting_is_off(c.value), c.off) << (c.value ? c.value : "(not set)");
}

// Run in the exact_path/ tests too, under RAYLATTICE_VECTOR=off: there it
// shows that those tests do cast with the extended-precision code alone.
TEST(VectorSwitch, FollowsTheEnvironment)
{
    const bool off = vector_setting_is_off(std::getenv("RAYLATTICE_VECTOR"));
    EXPECT_EQ(vector_cast::enabled(), cpu_has_vector_cast() && !off);
    allow_vector_cast(false);
    EXPECT_FALSE(vector_cast::enabled());
    apply_vector_setting();
    EXPECT_EQ(vector_cast::enabled(), cpu_has_vector_cast() && !off);
}

} // namespace
