// The choice between the fused fills (AVX2, chosen at run time; SIMD128,
// chosen when the WebAssembly core is built) and the two separate passes.
#include "core/fill_and_compose.h"

#include "core/composition.h"
#include "core/interp/fill_bands.h"
#include "core/interp/interpolate_grid.h"

bool fill_and_compose_has_avx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Without AVX2 the two passes are as fast as a fused SSE2 version was
// measured to be, so they are the fallback as they stand; in WebAssembly
// they took three times as long as the fused SIMD128 code (Node.js: 81
// against 24 us a frame).  The WebAssembly core has no workers, so its
// fused fill runs on the calling thread whatever the runner.
void fill_and_compose(coord_grid &g, uint8_t *const *rows, const part_runner &runner)
{
#if defined(__wasm_simd128__)
    if (g.shape.step == 8) {
        fill_and_compose_simd128(g, rows);
        return;
    }
#else
    static const bool avx2 = fill_and_compose_has_avx2();
    if (avx2 && g.shape.step == 8) {
        fill_in_bands(runner, g, rows, fill_and_compose_avx2_columns);
        return;
    }
#endif
    interpolate_grid(g, runner);
    compose_grid(g, rows, runner_for_grid(runner, g));
}

void fill_and_compose(coord_grid &g, uint8_t *const *rows)
{
    fill_and_compose(g, rows, SERIAL_RUNNER);
}
