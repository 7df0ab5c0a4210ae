// The fused fill and composition in WebAssembly SIMD128, the web page's:
// the 8 rows of a block in two 128-bit values of four 32-bit lanes per
// component.  Built only into the wasm32 core (with -msimd128), where
// fill_and_compose() calls it; the bits are interpolate_grid's and
// compose_grid's, as the AVX2 code's are.
//
// Without it the page's fill and composition took longer than its cast
// (about 100 us a frame under Node.js against 60): the portable
// composition forms every texel index on its own and gathers the bytes in
// 64-bit integers.  Here the indices of a whole column come out of one
// multiply-add, and each texel goes from its load straight into its byte
// of the row.
#include <wasm_simd128.h>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/interp/block_steps.h"
#include "core/raylattice.h"

namespace {

// Rows j..j+3 of a block in four lanes: lane k holds first + k * increment,
// modulo 2^32, as the row-by-row additions leave it.
v128_t four_rows(uint32_t first, uint32_t increment)
{
    return wasm_i32x4_add(wasm_i32x4_splat((int32_t)first),
                          wasm_i32x4_mul(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat((int32_t)increment)));
}

// The running values of one component, rows 0..3 in value[0] and 4..7 in
// value[1], stepped across the block.
struct component_rows {
    v128_t value[2], step[2];
};

component_rows start_rows(const coord_grid &g, int X, int Y, uint16_t tex_coord::*component)
{
    const block_steps s = block_steps_at(g, X, Y, component);
    component_rows r;
    for (int h = 0; h < 2; h++) {
        r.value[h] = four_rows(row_start(s, 4 * h), s.down_step);
        r.step[h] = four_rows(row_step(s, 4 * h), s.cross_step);
    }
    return r;
}

// The next column's four cells of half h as the grid holds them, u in the
// low and v in the high half of each 32-bit lane: the high halves of the
// running values, advanced before the store as interpolate_grid advances
// them.
v128_t next_cells(component_rows &u, component_rows &v, int h)
{
    u.value[h] = wasm_i32x4_add(u.value[h], u.step[h]);
    v.value[h] = wasm_i32x4_add(v.value[h], v.step[h]);
    return wasm_v128_or(wasm_u32x4_shr(u.value[h], 16), wasm_v128_and(v.value[h], wasm_i32x4_splat((int32_t)0xFFFF0000)));
}

// The texel index of each cell: the dot product of the 16-bit halves with
// (1, 256) forms u + 256 * v in each 32-bit lane, whose low 16 bits are
// (v << 8) + u with 16-bit wrap-around (the signed reading of the halves
// changes nothing modulo 2^16); the mask keeps those bits, so the
// saturating narrowing to 16 bits keeps them whole.
v128_t indices_of(v128_t cells)
{
    return wasm_v128_and(wasm_i32x4_dot_i16x8(cells, wasm_i32x4_splat(256 << 16 | 1)), wasm_i32x4_splat(0xFFFF));
}

// Column i's texels of rows j and j + 1 into bytes i and 8 + i of pair
// (the lane of a load must be a constant).
template <int i>
v128_t load_texels(v128_t pair, const uint16_t (&index)[8][8], int j)
{
    pair = wasm_v128_load8_lane(&texture.texel[index[i][j]], pair, i);
    return wasm_v128_load8_lane(&texture.texel[index[i][j + 1]], pair, 8 + i);
}

// One block, column by column as interpolate_grid fills it: each column's
// 8 cells are two 16-byte stores into the column-major grid, and the same
// values give their 8 texel indices, kept column by column.  Then two rows
// at a time, each texel is loaded straight into its byte of a 16-byte
// value (row j in bytes 0..7, row j + 1 in bytes 8..15, pixel X + i at
// byte i), which goes out as two 8-byte stores: one store for eight
// pixels, where a byte each would take eight.
void fill_and_compose_block(coord_grid &g, uint8_t *const *rows, int X, int Y)
{
    component_rows u = start_rows(g, X, Y, &tex_coord::u);
    component_rows v = start_rows(g, X, Y, &tex_coord::v);
    alignas(16) uint16_t index[8][8];    // [column][row]
    for (int i = 0; i < 8; i++) {
        v128_t half_indices[2];
        for (int h = 0; h < 2; h++) {
            const v128_t cells = next_cells(u, v, h);
            wasm_v128_store(&g.cell[X + i][Y + 4 * h], cells);
            half_indices[h] = indices_of(cells);
        }
        wasm_v128_store(index[i], wasm_u16x8_narrow_i32x4(half_indices[0], half_indices[1]));
    }
    for (int j = 0; j < 8; j += 2) {
        v128_t pair = wasm_i8x16_splat(0);
        pair = load_texels<0>(pair, index, j);
        pair = load_texels<1>(pair, index, j);
        pair = load_texels<2>(pair, index, j);
        pair = load_texels<3>(pair, index, j);
        pair = load_texels<4>(pair, index, j);
        pair = load_texels<5>(pair, index, j);
        pair = load_texels<6>(pair, index, j);
        pair = load_texels<7>(pair, index, j);
        wasm_v128_store64_lane(rows[Y + j] + X, pair, 0);
        wasm_v128_store64_lane(rows[Y + j + 1] + X, pair, 1);
    }
}

} // namespace

void fill_and_compose_simd128(coord_grid &g, uint8_t *const *rows)
{
    for (int X = 0; X < VIEW_WIDTH; X += 8)
        for (int Y = 0; Y < VIEW_HEIGHT; Y += 8)
            fill_and_compose_block(g, rows, X, Y);
}
