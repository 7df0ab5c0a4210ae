// The fixed-point quantities of one S x S block and the running values of
// its S rows, shared by interpolate_grid and the fill fused with the
// composition.  Everything here has internal linkage: the fused fill is also
// compiled for AVX2, and an inline function with external linkage built
// under two instruction sets could be merged into one copy by the linker,
// the AVX2 one included, and run on a CPU without it.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

namespace {

// The fixed-point quantities of one component of one block of size S =
// 2^shift.  Each step is a corner difference times 256 divided by S (the
// cross step by S^2), rounded down, modulo 2^32.  The demo divides by 8
// with an unsigned shift, which leaves a negative difference an excess of
// 2^29 (2^26 for the cross step); once shifted up (below) any excess of
// 2^24 or more is gone, so the unsigned shift and this floor division give
// the same bits for every S up to 16.  At 32 the cross step's excess would
// be 2^22 and reach the bits a cell stores: hence the signed division.
struct block_steps {
    uint32_t left, right_step, down_step, cross_step;
};

// floor(difference * 256 / 2^shift) modulo 2^32; |difference| < 2^18, so
// the product fits, and >> on a negative int rounds down.
inline uint32_t step_of(int32_t difference, int shift)
{
    return (uint32_t)((difference * 256) >> shift);
}

inline block_steps steps_of(int32_t tl, int32_t tr, int32_t bl, int32_t br, int shift)
{
    return block_steps{(uint32_t)tl << 8, step_of(tr - tl, shift), step_of(bl - tl, shift),
                       step_of(tl - tr - bl + br, 2 * shift)};
}

// The steps times 256, modulo 2^32: every running value built from them is
// the true one times 256, so bits 16..31 hold the bits 8..23 a cell stores.
// Multiplying by 256 modulo 2^32 commutes with the wrapping additions.
inline block_steps shifted_up(block_steps s)
{
    return block_steps{s.left << 8, s.right_step << 8, s.down_step << 8, s.cross_step << 8};
}

// The shifted-up steps of one component of the block of size 2^shift of
// g whose top-left lattice cell is (X, Y), read from its four corners.
inline block_steps block_steps_at(const coord_grid &g, int X, int Y, int shift, uint16_t tex_coord::*component)
{
    const int s = 1 << shift;
    return shifted_up(steps_of(g.cell[X][Y].*component, g.cell[X + s][Y].*component,
                               g.cell[X][Y + s].*component, g.cell[X + s][Y + s].*component, shift));
}

// Row j of a block starts at the left value after j down steps and
// advances by the right step after j cross steps; the sums wrap modulo
// 2^32, so any grouping of the additions gives the same bits.  These are
// row j's starting value and step.
inline uint32_t row_start(block_steps s, int j)
{
    return s.left + (uint32_t)j * s.down_step;
}

inline uint32_t row_step(block_steps s, int j)
{
    return s.right_step + (uint32_t)j * s.cross_step;
}

} // namespace
