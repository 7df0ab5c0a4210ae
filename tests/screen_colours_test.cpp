// The recorder's colours are the window's: its table of 6-bit palette
// components against the one the Allegro library itself converts the
// palette with.  Only the library's data is read; nothing of it runs.
#include <gtest/gtest.h>

#include <allegro/color.h>

#include "core/screen_colours.h"

namespace {

TEST(screen_colours, every_component_is_the_librarys)
{
    for (int c = 0; c < 64; c++)
        EXPECT_EQ(screen_component((uint8_t)c), _rgb_scale_6[c]) << "component " << c;
}

// Not c * 255 / 63: the library shows these one level higher, and files
// made with that formula were darker than the window.
TEST(screen_colours, some_components_are_above_the_plain_scale)
{
    const struct {
        uint8_t component, shown;
    } pinned[] = {{0, 0}, {15, 60}, {16, 65}, {32, 130}, {36, 146}, {60, 243}, {62, 251}, {63, 255}};
    for (const auto &p : pinned)
        EXPECT_EQ(screen_component(p.component), p.shown) << "component " << (int)p.component;
}

}  // namespace
