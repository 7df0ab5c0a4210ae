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

// A bound on |a - X| for the corners of a block, X a corner's extended
// value, from the largest of bounded_point's bounds e on |a - double(X)|
// and the largest magnitude m: |X - double(X)| <= 2^-53 |X| and |X| <= m +
// e, with room for the rounding of this sum.
inline double bound_on_unrounded(double e, double m)
{
    return e * (1 + 0x1p-50) + m * 0x1p-50;
}

// What the bounds say of a split: not split, split, or left open (the
// exact corners decide).
enum verdict { KEEP, SPLIT, OPEN };

// The split rule on one coordinate of four corners known within bounds.
// The rule splits where the extended difference of some pair exceeds T,
// and the largest difference, max - min, rounds to more than T exactly
// when it exceeds T (rounding is monotonic and T an integer).  The
// doubles' max - min is within 2E of it, E the corners' bound, and the
// rounding of that difference and of the tests below are inside the
// 2^-48 (spread + T) of slack; beyond T (1 + 2^-63) the extended
// difference rounds above T.
inline verdict spread_verdict(double a0, double a1, double a2, double a3, double e0, double e1, double e2,
                              double e3, int threshold)
{
    const double lo = smaller(smaller(a0, a1), smaller(a2, a3));
    const double hi = larger(larger(a0, a1), larger(a2, a3));
    const double bound = bound_on_unrounded(larger(larger(e0, e1), larger(e2, e3)), larger(-lo, hi));
    const double spread = hi - lo;
    const double slack = 2 * bound * (1 + 0x1p-50) + (spread + threshold) * 0x1p-48;
    if (spread + slack <= threshold)
        return KEEP;
    if (spread - slack > threshold)
        return SPLIT;
    return OPEN;
}

// The bound the double fill's check takes for one coordinate: every
// corner within e of the double the exact fill starts from, so each
// bilinear value within the largest e of that fill's, each evaluation's
// roundings (about 20 u M for corners up to M in magnitude, and M grows by
// e on the exact side) inside the rest.  0 where every corner is exact:
// then the values are the exact fill's own.
inline double fill_bound(const double a[4], const double e[4])
{
    double largest = 0, magnitude = 0;
    for (int k = 0; k < 4; k++) {
        largest = larger(largest, e[k]);
        magnitude = larger(magnitude, std::fabs(a[k]));
    }
    return largest == 0 ? 0 : largest * (1 + 0x1p-40) + magnitude * 0x1p-46;
}

// A corner whose value, with its bound, stays below DOUBLE_RANGE.
inline bool below_double_range(double a, double e)
{
    return std::fabs(a) + 2 * bound_on_unrounded(e, std::fabs(a)) < DOUBLE_RANGE;
}

} // namespace sharp_bounds
