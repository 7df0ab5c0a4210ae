// The fused fill and composition in WebAssembly SIMD128, the web page's:
// the 8 rows of a block in two 128-bit values of four 32-bit lanes per
// component, on grids of step 8.  Built only into the wasm32 core (with
// -msimd128), where fill_and_compose() calls it, and compose_grid its
// block; the bits are interpolate_grid's and compose_grid's, as the AVX2
// code's are.
//
// WebAssembly has no gather, and its loads are what cost: the 64 texel
// look-ups of a block, each with its index read back from memory, took
// half as long again as everything else here together (under Node.js,
// 48 us a frame against 24 without them).  The texture is the XOR of its
// row and column (composition.h), so the texel at index (v << 8) + u is
// the XOR of the index's two bytes, which the lanes form for a whole
// column at once; a transposition in registers then turns the block's
// columns into its rows, one 8-byte store each.  The tests hold every
// pixel against compose_grid's look-ups in the table.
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
    const block_steps s = block_steps_at(g, X, Y, 3, component);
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

// The texels of one column's 8 cells from their indices, 16 bits each:
// row XOR column, the index's high byte XOR its low byte, in the low byte
// of each lane.
v128_t texels_of(v128_t indices)
{
    return wasm_v128_and(wasm_v128_xor(indices, wasm_u16x8_shr(indices, 8)), wasm_i16x8_splat(255));
}

// The texels of columns 2c and 2c + 1 (rows 0..7 in the 16-bit lanes of
// each), as byte pairs: bytes 2j and 2j + 1 are row j's pixels X + 2c and
// X + 2c + 1.  The narrowing keeps each texel whole (0..255).
v128_t column_pair(v128_t left, v128_t right)
{
    const v128_t bytes = wasm_u8x16_narrow_i16x8(texels_of(left), texels_of(right));
    return wasm_i8x16_shuffle(bytes, bytes, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
}

// The 8 x 8 pixels of a block from its columns' texel indices, row j's
// pixels X..X+7 in bytes 0..7 (pixel X first, the lowest address) of
// rows[j / 2] for even j and in bytes 8..15 for odd j.  Pairs of 16 bits
// and then of 32 bits interleaved give each row its 8 bytes in order.
void transpose(const v128_t (&indices)[8], v128_t (&rows)[4])
{
    const v128_t p01 = column_pair(indices[0], indices[1]), p23 = column_pair(indices[2], indices[3]);
    const v128_t p45 = column_pair(indices[4], indices[5]), p67 = column_pair(indices[6], indices[7]);
    // Pixels X..X+3 of rows 0..3 and of rows 4..7, then X+4..X+7.
    const v128_t left_top = wasm_i16x8_shuffle(p01, p23, 0, 8, 1, 9, 2, 10, 3, 11);
    const v128_t left_bottom = wasm_i16x8_shuffle(p01, p23, 4, 12, 5, 13, 6, 14, 7, 15);
    const v128_t right_top = wasm_i16x8_shuffle(p45, p67, 0, 8, 1, 9, 2, 10, 3, 11);
    const v128_t right_bottom = wasm_i16x8_shuffle(p45, p67, 4, 12, 5, 13, 6, 14, 7, 15);
    rows[0] = wasm_i32x4_shuffle(left_top, right_top, 0, 4, 1, 5);
    rows[1] = wasm_i32x4_shuffle(left_top, right_top, 2, 6, 3, 7);
    rows[2] = wasm_i32x4_shuffle(left_bottom, right_bottom, 0, 4, 1, 5);
    rows[3] = wasm_i32x4_shuffle(left_bottom, right_bottom, 2, 6, 3, 7);
}

// The block's pixels from its columns' texel indices, two rows to a
// value, one 8-byte store a row.
void store_pixels(uint8_t *const *rows, int X, int Y, const v128_t (&indices)[8])
{
    v128_t pixels[4];
    transpose(indices, pixels);
    for (int p = 0; p < 4; p++) {
        wasm_v128_store64_lane(rows[Y + 2 * p] + X, pixels[p], 0);
        wasm_v128_store64_lane(rows[Y + 2 * p + 1] + X, pixels[p], 1);
    }
}

// One block, column by column as interpolate_grid fills it: each column's
// 8 cells are two 16-byte stores into the column-major grid, and the same
// values give their 8 texel indices.
void fill_and_compose_block(coord_grid &g, uint8_t *const *rows, int X, int Y)
{
    component_rows u = start_rows(g, X, Y, &tex_coord::u);
    component_rows v = start_rows(g, X, Y, &tex_coord::v);
    // Taken once: the stores could otherwise be the grid's own pointer and
    // size, and those be loaded again after each.
    tex_coord *const column = &g.cell[X][Y];
    const int stride = g.cell.rows;
    v128_t indices[8];    // column i's, rows 0..7 in 16-bit lanes
    for (int i = 0; i < 8; i++) {
        v128_t half_indices[2];
        for (int h = 0; h < 2; h++) {
            const v128_t cells = next_cells(u, v, h);
            wasm_v128_store(column + i * stride + 4 * h, cells);
            half_indices[h] = indices_of(cells);
        }
        indices[i] = wasm_u16x8_narrow_i32x4(half_indices[0], half_indices[1]);
    }
    store_pixels(rows, X, Y, indices);
}

} // namespace

void compose_block_simd128(const tex_coord *column, int stride, uint8_t *const *rows, int X, int y)
{
    v128_t indices[8];
    for (int i = 0; i < 8; i++, column += stride)
        indices[i] = wasm_u16x8_narrow_i32x4(indices_of(wasm_v128_load(column)), indices_of(wasm_v128_load(column + 4)));
    store_pixels(rows, X, y, indices);
}

void fill_and_compose_simd128(coord_grid &g, uint8_t *const *rows)
{
    const int width = g.shape.width, height = g.shape.height;
    for (int X = 0; X < width; X += 8)
        for (int Y = 0; Y < height; Y += 8)
            fill_and_compose_block(g, rows, X, Y);
}
