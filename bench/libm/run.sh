#!/bin/sh
# How far the demo's libm calls (sin, cos, sqrt, atan2, asin on doubles)
# differ between x86-64 glibc, aarch64 glibc and wasi-libc on the demo's
# own arguments, and whether any difference changes a stored value.
#
#   bench/libm/run.sh [WORK_DIR]      (default /tmp/libm-probe; about 10
#                                      minutes, 1.5 GB in WORK_DIR)
#
# Needs g++ with libquadmath, aarch64-linux-gnu-g++ and qemu-aarch64,
# clang++ with lld and the wasm32-wasi libc and libc++, and node.  Steps:
#  1. copies src to WORK_DIR/src and routes every libm call of the scenes,
#     the view and the camera through bench/libm/libm_probe.cpp (the copy
#     is thrown away; nothing under src changes);
#  2. runs the frame loop (probe_run.cpp): 300,000 camera steps, and 300
#     frames of the tunnel, the sphere from inside (F2), the sphere from
#     outside (F2, keypad plus 12 frames, from frame 60) and the planes
#     (F3), the lattice of every frame and the exact view of every 6th,
#     logging each call site's arguments, deduplicated;
#  3. evaluates each site's arguments with eval_libm.cpp built for the
#     three platforms, and natively once more with glibc's FMA code off;
#  4. prints the table (analyse.cpp report): per site, the arguments, and
#     for each other platform the results that differ from x86-64 glibc,
#     by how many ulps, how many change the stored value, and how near the
#     nearest differing result came to a decision (in ulps of the result);
#     how many results of each platform are not correctly rounded (against
#     libquadmath); how many arguments lie within 4 ulps of a decision and
#     how many of those x86-64 glibc rounds wrongly;
#  5. runs the frame loop again with each platform's results substituted
#     and counts the camera values and cells that change;
#  6. runs it with wasi-libc's differences multiplied by powers of two,
#     per site, to find how much larger they would have to be to change
#     anything the frames store.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=${1:-/tmp/libm-probe}
jobs=6

mkdir -p "$work"
rm -rf "$work/src" "$work/obj" "$work/logs" "$work/table" "$work/out"
mkdir -p "$work/obj" "$work/logs" "$work/table" "$work/out"

# 1. The copy with its calls wrapped.  Each replacement must find exactly
# the calls it expects: a changed source stops the run instead of going
# unlogged.
cp -r "$repo/src" "$work/src"
cp "$here/libm_probe.h" "$here/libm_probe.cpp" "$work/src/core/"
wrap() { # file, expected count, sed expressions...
    file=$work/src/core/$1 count=$2
    shift 2
    sed -i -e 's|#include <cmath>|&\n#include "core/libm_probe.h"|' "$@" "$file"
    found=$(grep -o 'probe[12](' "$file" | wc -l)
    [ "$found" -eq "$count" ] || { echo "run.sh: $file: $found wrapped calls, expected $count" >&2; exit 1; }
}
wrap frame_loop.cpp 4 -e 's/\bcos((double)/probe1(SITE_PATH_COS, (double)/g' \
    -e 's/\bsin((double)/probe1(SITE_PATH_SIN, (double)/g'
wrap scenes/view.cpp 7 -e 's/\bcos((double)/probe1(SITE_MATRIX_COS, (double)/g' \
    -e 's/\bsin((double)/probe1(SITE_MATRIX_SIN, (double)/g' \
    -e 's/\bsqrt((double)/probe1(SITE_NORMALIZE_SQRT, (double)/g'
wrap scenes/quadric_root.h 1 -e 's/\bsqrt((double)/probe1(SITE_ROOT_SQRT, (double)/g'
wrap scenes/tunnel.cpp 1 -e 's/\batan2((double)/probe2(SITE_TUNNEL_ATAN2, (double)/g'
wrap scenes/sphere.cpp 2 -e 's/\batan2((double)/probe2(SITE_SPHERE_ATAN2, (double)/g' \
    -e 's/\basin(q)/probe1(SITE_SPHERE_ASIN, q)/g'
if grep -nE '\b(sin|cos|sqrt|atan2|asin|sqrtf|atan2l|sinl|cosl)\(' "$work"/src/core/*.cpp "$work"/src/core/*/*.cpp \
    "$work"/src/core/*/*.h | grep -v 'vector_\|//\|libm_probe'; then
    echo "run.sh: libm calls left unwrapped (above)" >&2
    exit 1
fi

# 2. The driver, built as the core target builds (no FMA contraction,
# SSE3), and the logged runs.
flags="-std=c++17 -O2 -ffp-contract=off -msse3 -I$work/src"
sources="$(ls "$work"/src/core/*.cpp "$work"/src/core/*/*.cpp) $work/src/cli/printable_arg.cpp
    $work/src/record/key_script.cpp $here/probe_run.cpp"
for s in $sources; do
    case $s in
    *vector_cast.cpp) extra="-mavx2 -mfma" ;;
    *_avx2.cpp) extra=-mavx2 ;;
    *) extra= ;;
    esac
    echo "$s${extra:+ $extra}"
done | xargs -P "$jobs" -L 1 sh -c 'g++ '"$flags"' $1 $2 $3 -c "$0" -o "'"$work"'/obj/$(basename "$0" .cpp).o"'
g++ -o "$work/probe_run" "$work"/obj/*.o
g++ -std=c++17 -O2 -ffp-contract=off -o "$work/analyse" "$here/analyse.cpp" -lquadmath

export RAYLATTICE_VECTOR=off
# name, probe_run arguments (the output file is appended).
runs='camera|camera 300000
tunnel|scene 0:BACKSPACE 300 0 6
sphere_in|scene 0:F2 301 1 6
sphere_out|scene 0:F2;1-12:PLUS_PAD 360 60 6
planes|scene 0:F3 301 1 6'
run_all() { # table directory or empty, output suffix
    echo "$runs" | while IFS='|' read -r name args; do
        mode=${args%% *} rest=${args#* }
        if [ "$mode" = camera ]; then
            set -- camera $rest
        else
            keys=${rest%% *} numbers=${rest#* }
            set -- scene "$keys" $numbers
        fi
        if [ -n "$table" ]; then
            LIBM_TABLE=$table "$work/probe_run" "$@" "$work/out/$name.$suffix"
        else
            mkdir -p "$work/logs/$name"
            LIBM_LOG=$work/logs/$name "$work/probe_run" "$@" "$work/out/$name.$suffix"
        fi
    done
}
table= suffix=x86
run_all

sites="path_sin:sin path_cos:cos matrix_sin:sin matrix_cos:cos normalize_sqrt:sqrt root_sqrt:sqrt
    tunnel_atan2:atan2 sphere_atan2:atan2 sphere_asin:asin"
for entry in $sites; do
    site=${entry%%:*} fn=${entry#*:}
    pairs=0
    [ "$fn" = atan2 ] && pairs=1
    "$work/analyse" merge $pairs "$work/table/$site.args" "$work"/logs/*/"$site.bin"
done

# 3. The evaluators.  node's WASI sees WORK_DIR/table as /table.
g++ -O2 -ffp-contract=off -o "$work/eval.x86" "$here/eval_libm.cpp"
aarch64-linux-gnu-g++ -O2 -ffp-contract=off -o "$work/eval.arm" "$here/eval_libm.cpp"
clang++ --target=wasm32-wasi -O2 -ffp-contract=off -fuse-ld=lld -o "$work/eval.wasm" "$here/eval_libm.cpp"
cat >"$work/run_wasi.mjs" <<'JS'
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
const [module, dir, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: ['eval_libm', ...args], preopens: { '/table': dir } });
const instance = await WebAssembly.instantiate(await WebAssembly.compile(await readFile(module)),
                                               wasi.getImportObject());
process.exitCode = wasi.start(instance);
JS
for entry in $sites; do
    site=${entry%%:*} fn=${entry#*:}
    t=$work/table
    "$work/eval.x86" "$fn" "$t/$site.args" "$t/$site.x86" &
    GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$work/eval.x86" "$fn" "$t/$site.args" "$t/$site.x86nofma" &
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$work/eval.arm" "$fn" "$t/$site.args" "$t/$site.arm" &
    node --no-warnings "$work/run_wasi.mjs" "$work/eval.wasm" "$t" "$fn" "/table/$site.args" "/table/$site.wasm" &
    wait
done

# 4. The table.  x86-64 glibc picks its FMA code where the CPU has FMA and
# AVX2; "no FMA" is the same library told to ignore them, as on an older
# CPU.  The native results are this machine's choice:
if grep -qw fma /proc/cpuinfo; then echo "This CPU has FMA."; else echo "This CPU has no FMA."; fi
"$work/analyse" report "$work/table"

# 5. The frames with each platform's results in place of the native ones.
for platform in x86nofma arm wasm; do
    table=$work/table_$platform suffix=$platform
    rm -rf "$table"
    mkdir -p "$table"
    for entry in $sites; do
        site=${entry%%:*}
        ln -s "$work/table/$site.args" "$table/$site.args"
        ln -s "$work/table/$site.$platform" "$table/$site.res"
    done
    run_all
    echo "$runs" | while IFS='|' read -r name args; do
        # camera: 11 floats a frame; scenes: words of cameras and cells.
        printf '%s with %s results: ' "$name" "$platform"
        "$work/analyse" diff "$work/out/$name.x86" "$work/out/$name.$platform" 11
    done
done

# 6. How far the differences are from mattering: each site's differences
# from the native results (wasi-libc's; aarch64 glibc has none) multiplied
# by 2^e ulps, for the smallest e in 0..40 that changes a stored value.
smallest_change() { # run name, sites, probe_run arguments...
    name=$1 amplify=$2
    shift 2
    low=0 high=41
    while [ "$low" -lt "$high" ]; do
        mid=$(((low + high) / 2))
        LIBM_TABLE=$work/table_wasm LIBM_AMPLIFY="$amplify*$((1 << mid))" "$work/probe_run" "$@" "$work/out/amplified"
        if "$work/analyse" diff "$work/out/$name.x86" "$work/out/amplified" 11 | grep -q '^0 of'; then
            low=$((mid + 1))
        else
            high=$mid
        fi
    done
    rm -f "$work/out/amplified"
    if [ "$low" -gt 40 ]; then
        echo "$amplify in $name: no change even at 2^40 times wasi-libc's differences"
    else
        echo "$amplify in $name: first change at 2^$low times wasi-libc's differences"
    fi
}
smallest_change camera path_sin,path_cos camera 300000
smallest_change camera matrix_sin,matrix_cos camera 300000
smallest_change tunnel tunnel_atan2 scene 0:BACKSPACE 300 0 6
smallest_change sphere_in sphere_atan2 scene 0:F2 301 1 6
smallest_change sphere_in sphere_asin scene 0:F2 301 1 6
smallest_change sphere_out sphere_atan2 scene '0:F2;1-12:PLUS_PAD' 360 60 6
smallest_change sphere_out sphere_asin scene '0:F2;1-12:PLUS_PAD' 360 60 6
