// The vector cast's angle approximations sampled against the extended
// functions, in the lanes of the audit's cast: built for AVX2 and FMA like
// it and called only where the CPU has both, or in the portable lanes.  No
// library templates here: nothing in this file may be shared with code
// built for any x86-64.
#define VECTOR_NS vector_cast_audit
#include <cmath>

#include "core/scenes/vector_math.h"

using namespace vector_cast_audit;

double angle_error_bound() { return ANGLE_ERROR; }

static double lane0(lanes a)
{
    double d[8];
    store(d, a);
    return d[0];
}

// Directions all round, the axes and diagonals, tiny and huge coordinates.
double worst_angle_error()
{
    double worst = 0;
    const double edges[] = {0.0, 1e-300, 1e-20, 1e-8, 0.2679491924311227, 0.5, 1.0, 2.0, 256.0, 1e8};
    for (int i = -1; i < 400000; i++)
        for (int e = 0; e < (i < 0 ? 100 : 1); e++) {
            double y, x;
            if (i < 0) {
                y = edges[e / 10];
                x = (e % 2 ? -1 : 1) * edges[e % 10];
            } else {
                const double a = i * (3.141592653589793 / 400000);
                y = 300 * std::sin(a);
                x = 300 * std::cos(a);
            }
            if (y == 0 && x == 0)
                continue;
            const double got = lane0(abs_angle(all(y), all(x)));
            worst = std::fmax(worst, (double)fabsl(got - atan2l(y, x)));
        }
    return worst;
}

double worst_asin_error()
{
    double worst = 0;
    for (int i = -200000; i <= 200000; i++) {
        const double qs[] = {i * 5e-6 * 0.999999, std::copysign(1 - std::ldexp(1.0, -(std::abs(i) % 50 + 2)), i)};
        for (double q : qs) {
            if (!(std::fabs(q) < 1))
                continue;
            const double got = lane0(approx_asin(all(q)));
            worst = std::fmax(worst, (double)fabsl(got - asinl(q)));
        }
    }
    return worst;
}
