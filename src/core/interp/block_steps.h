// The fixed-point quantities of one 8 x 8 block and the running values of
// its 8 rows, shared by interpolate_grid and the fill fused with the
// composition.  Everything here has internal linkage: the fused fill is also
// compiled for AVX2, and an inline function with external linkage built
// under two instruction sets could be merged into one copy by the linker,
// the AVX2 one included, and run on a CPU without it.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

namespace {

// The fixed-point quantities of one component of one block.  The steps are
// corner differences * 256 shifted right unsigned: a negative difference
// leaves an excess of 2^29 (or 2^26 for the cross step), a multiple of
// 2^26 however often it is added, and bits 8..23 that are stored are those
// of the exact signed steps.
struct block_steps {
    uint32_t left, right_step, down_step, cross_step;
};

inline block_steps steps_of(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br)
{
    return block_steps{tl << 8, ((tr - tl) << 8) >> 3, ((bl - tl) << 8) >> 3,
                       ((tl - tr - bl + br) << 8) >> 6};
}

// The steps times 256, modulo 2^32: every running value built from them is
// the true one times 256, so bits 16..31 hold the bits 8..23 a cell stores.
// Multiplying by 256 modulo 2^32 commutes with the wrapping additions.
inline block_steps shifted_up(block_steps s)
{
    return block_steps{s.left << 8, s.right_step << 8, s.down_step << 8, s.cross_step << 8};
}

// The shifted-up steps of one component of the block of g whose top-left
// lattice cell is (X, Y), read from its four corners.
inline block_steps block_steps_at(const coord_grid &g, int X, int Y, uint16_t tex_coord::*component)
{
    return shifted_up(steps_of(g.cell[X][Y].*component, g.cell[X + 8][Y].*component,
                               g.cell[X][Y + 8].*component, g.cell[X + 8][Y + 8].*component));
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
