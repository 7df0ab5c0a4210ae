// The sharp fill's decisions from corners known only within bounds
// (bounded_point): each either settled by the bounds, so that it is the
// decision the exact corners give, or left open.
#pragma once

#include <cmath>

#include "core/interp/sharp_block_fill.h"

namespace sharp_bounds {

// maxsd and minsd, without the library's NaN rules (no value here is NaN).
inline double larger(double a, double b) { return a > b ? a : b; }
inline double smaller(double a, double b) { return a < b ? a : b; }

// One coordinate of a block's four corners: the smallest and largest
// double and the largest bound e on |a - double(X)| (bounded_point's).
struct spread {
    double lo, hi, e;
};

inline spread spread_of(double a0, double a1, double a2, double a3, double e0, double e1, double e2, double e3)
{
    return spread{smaller(smaller(a0, a1), smaller(a2, a3)), larger(larger(a0, a1), larger(a2, a3)),
                  larger(larger(e0, e1), larger(e2, e3))};
}

// A bound on |a - X| for every corner, X its extended value:
// |X - double(X)| <= 2^-53 |X| and |X| <= m + e, m the largest magnitude,
// with room for the rounding of this sum.
inline double bound_on_unrounded(const spread &c)
{
    return c.e * (1 + 0x1p-50) + larger(-c.lo, c.hi) * 0x1p-50;
}

// What the bounds say of a split: not split, split, or left open (the
// exact corners decide).
enum verdict { KEEP, SPLIT, OPEN };

// The split rule on one coordinate.  The rule splits where the extended
// difference of some pair exceeds T, and the largest difference, max -
// min, rounds to more than T exactly when it exceeds T (rounding is
// monotonic and T an integer).  The doubles' max - min is within 2E of
// it, E the corners' bound, and the rounding of that difference and of the
// tests below are inside the 2^-48 (spread + T) of slack; beyond T (1 +
// 2^-63) the extended difference rounds above T.
inline verdict spread_verdict(const spread &c, int threshold)
{
    const double width = c.hi - c.lo;
    const double slack = 2 * bound_on_unrounded(c) * (1 + 0x1p-50) + (width + threshold) * 0x1p-48;
    if (width + slack <= threshold)
        return KEEP;
    if (width - slack > threshold)
        return SPLIT;
    return OPEN;
}

// The bound the double fill's check takes for one coordinate: every
// corner within e of the double the exact fill starts from, so each
// bilinear value within the largest e of that fill's, each evaluation's
// roundings (about 20 u M for corners up to M in magnitude, and M grows by
// e on the exact side) inside the rest.  0 where every corner is exact:
// then the values are the exact fill's own.
inline double fill_bound(const spread &c)
{
    return c.e == 0 ? 0 : c.e * (1 + 0x1p-40) + larger(-c.lo, c.hi) * 0x1p-46;
}

// Corners whose extended values are all below DOUBLE_RANGE in magnitude.
inline bool below_double_range(const spread &c)
{
    return larger(-c.lo, c.hi) + 2 * bound_on_unrounded(c) < DOUBLE_RANGE;
}

} // namespace sharp_bounds
