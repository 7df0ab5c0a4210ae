// The sharp fill's decisions from corners known within bounds, against the
// same decisions from the exact corners, on corners placed where the
// decisions are closest: spreads on and beside the threshold, bilinear
// values on and beside integers, each corner's double moved to either end
// of its bound.  Where the bounds settle a decision it must be the exact
// one, and where the margin is wide they must settle it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/interp/sharp_block_fill.h"
#include "core/interp/sharp_bounds.h"
#include "core/interp/sharp_fill.h"
#include "core/raylattice.h"

namespace {

using namespace sharp_bounds;

const double BOUNDS[] = {0, 0x1p-40, 1e-9, 1e-6};

// The double of x moved toward side (-1, 0 or 1) by as much of e as keeps
// it within e of double(x) once rounded.
double moved(ext x, double e, int side)
{
    const double d = (double)x;
    const double step = e - std::ldexp(1.0, std::ilogb(std::fabs(d) + e + 1e-300) - 51);
    return step > 0 ? d + side * step : d;
}

TEST(SharpBoundsTest, SpreadVerdictIsTheExactRuleWhereSettled)
{
    const ext bases[] = {0, 200.5L, 65535.25L, 0x1p29L};
    const int thresholds[] = {0, 1, 32, 256};
    const ext offsets[] = {-1e-3L, -1e-9L, -0x1p-50L, 0, 0x1p-60L, 0x1p-50L, 1e-9L, 1e-3L};
    const int sides[][4] = {{0, 0, 0, 0}, {-1, 1, 0, 0}, {1, -1, 1, -1}, {1, 1, -1, -1}};
    for (ext base : bases)
        for (int t : thresholds)
            for (ext offset : offsets)
                for (double e : BOUNDS)
                    for (const auto &side : sides) {
                        // The spread lies between corners 0 and 1; 2 and 3
                        // inside it.
                        const ext u[4] = {base, base + t + offset, base + t / 2, base + offset / 2};
                        surface_point exact[4];
                        double a[4], bound[4];
                        for (int k = 0; k < 4; k++) {
                            exact[k] = surface_point{true, u[k], 7};
                            a[k] = moved(u[k], e, side[k]);
                            bound[k] = e;
                            ASSERT_LE(ext_abs((ext)a[k] - (ext)(double)u[k]), (ext)e);
                        }
                        const verdict got = spread_verdict(
                            spread_of(a[0], a[1], a[2], a[3], bound[0], bound[1], bound[2], bound[3]), t);
                        const std::string where = "base " + std::to_string((double)base) + ", T " +
                                                  std::to_string(t) + ", offset " +
                                                  std::to_string((double)offset) + ", bound " + std::to_string(e);
                        // A spread 10^-3 from T is settled by any of these
                        // bounds.
                        if (ext_abs(offset) == 1e-3L) {
                            EXPECT_NE(got, OPEN) << where;
                        }
                        if (got != OPEN) {
                            EXPECT_EQ(got == SPLIT, must_split(exact, t)) << where;
                        }
                    }
}

// Corners whose bilinear values at i/8, j/8 are integers (k + i + 2j
// before the offset), moved off them by less and by more than the bounds.
TEST(SharpBoundsTest, FillCheckProvesTheExactCells)
{
    const ext bases[] = {3, 1000, -40, 0x1p28L};
    const ext offsets[] = {0, 1e-12L, -1e-12L, 1e-7L, 0.5L};
    const int sides[][4] = {{0, 0, 0, 0}, {1, -1, -1, 1}, {-1, -1, 1, 1}, {1, 1, 1, 1}};
    static coord_grid exact_cells, bounded_cells;
    long proved = 0;
    for (int s : {2, 8})
        for (ext base : bases)
            for (ext offset : offsets)
                for (double e : BOUNDS)
                    for (const auto &side : sides) {
                        const ext u[4] = {base + offset, base + s + offset, base + 2 * s + offset,
                                          base + 3 * s + offset};
                        double exact_u[4], a[4];
                        for (int k = 0; k < 4; k++) {
                            exact_u[k] = (double)u[k];
                            a[k] = moved(u[k], e, side[k]);
                        }
                        // v the same corners taken the other way round.
                        const double exact_v[4] = {exact_u[3], exact_u[2], exact_u[1], exact_u[0]};
                        const double v[4] = {a[3], a[2], a[1], a[0]};
                        reshape_grid(exact_cells, DEMO_SHAPE);
                        reshape_grid(bounded_cells, DEMO_SHAPE);
                        ASSERT_TRUE(fill_block_double(exact_cells, 8, 16, s, exact_u, exact_v, 0, 0));
                        const double bu = fill_bound(spread_of(a[0], a[1], a[2], a[3], e, e, e, e));
                        const double bv = fill_bound(spread_of(v[0], v[1], v[2], v[3], e, e, e, e));
                        if (!fill_block_double(bounded_cells, 8, 16, s, a, v, bu, bv)) {
                            // Half a unit from every integer, any of these
                            // bounds proves the cells.
                            EXPECT_NE(offset, 0.5L) << "base " << (double)base << ", bound " << e;
                            continue;
                        }
                        proved++;
                        for (int i = 0; i < s; i++)
                            for (int j = 0; j < s; j++) {
                                const tex_coord want = exact_cells.cell[8 + i][16 + j];
                                const tex_coord got = bounded_cells.cell[8 + i][16 + j];
                                ASSERT_TRUE(got.u == want.u && got.v == want.v)
                                    << "block " << s << ", base " << (double)base << ", offset "
                                    << (double)offset << ", bound " << e << ", pixel " << i << "," << j << ": "
                                    << got.u << "," << got.v << " against " << want.u << "," << want.v;
                            }
                    }
    EXPECT_GT(proved, 0);
}

} // namespace
