// F7's resolutions: the divisors of the window's factor, so that every
// frame pixel stays a whole square and the window keeps its size.
#include <gtest/gtest.h>

#include <vector>

#include "demo/demo_options.h"
#include "demo/window_resolutions.h"

namespace {

struct cycle_case {
    int factor;
    std::vector<int> resolutions;  // from 1, F7 after F7, until back at 1
};

const cycle_case cycle_cases[] = {
    {1, {1}},
    {2, {1, 2}},
    {5, {1, 5}},  // a prime: the frame or the window's size
    {6, {1, 2, 3, 6}},
    {8, {1, 2, 4, 8}},
    {12, {1, 2, 3, 4, 6, 12}},
    {MAX_WINDOW_FACTOR, {1, 2, 3, 4, 6, 12}},
};

TEST(WindowResolutions, F7GoesThroughTheDivisorsOfTheWindowsFactor)
{
    for (const cycle_case &c : cycle_cases) {
        std::vector<int> seen{1};
        for (int k = next_resolution(1, c.factor); k != 1 && seen.size() <= 12; k = next_resolution(k, c.factor))
            seen.push_back(k);
        EXPECT_EQ(seen, c.resolutions) << "factor " << c.factor;
        EXPECT_EQ(largest_resolution(c.factor), c.resolutions.back()) << "factor " << c.factor;
    }
}

// Started at a resolution the cycle passes through, F7 goes on from there:
// --resolution 3 --scale 2 goes to 6, then 1, 2 and back to 3.
TEST(WindowResolutions, F7GoesOnFromTheResolutionGiven)
{
    EXPECT_EQ(next_resolution(3, 6), 6);
    EXPECT_EQ(next_resolution(6, 6), 1);
    EXPECT_EQ(next_resolution(4, 12), 6);
    EXPECT_EQ(next_resolution(12, 12), 1);
}

}  // namespace
