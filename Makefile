# The two set-up commands: `make run` builds and starts the demo, `make test`
# builds and runs every test.  Each installs what it needs first, and each
# has build trees of its own, so that neither reconfigures the other's.
#
# The folders reach the recipes through the environment and are quoted
# there ("$$RUN_BUILD"), so that any of them may hold spaces or quotes.
RUN_BUILD := build
TEST_BUILD := build-test
SANITIZE_BUILD := build-test-sanitize
BENCH_BUILD := build-bench
DEB_BUILD := build-deb
ARM64_BUILD := build-arm64
ARM64_TEST_BUILD := build-test-arm64
WEB_BUILD := build-web
# Where `make deb` leaves the package: this folder.
DEB_DIR := $(CURDIR)
# What installs the packages a target needs: install_test.py runs make deb
# with `scripts/install-deps --check`, since no test installs anything.
# Split into words, unlike the folders.
INSTALL_DEPS := scripts/install-deps
JOBS := $(shell nproc 2>/dev/null || echo 2)
export RUN_BUILD TEST_BUILD SANITIZE_BUILD BENCH_BUILD DEB_BUILD WEB_BUILD ARM64_BUILD ARM64_TEST_BUILD DEB_DIR \
	INSTALL_DEPS JOBS

.PHONY: run test bench deb web arm64 clean

# The demo alone needs neither the test libraries nor the recorder's.  It
# runs paced at 70 frames per second in the largest window the desktop holds.
run:
	$$INSTALL_DEPS run
	cmake -S . -B "$$RUN_BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build "$$RUN_BUILD" -j "$$JOBS" --target raylattice
	"$$RUN_BUILD/raylattice" --fps 70 --scale auto

# After the native suites, the ARM64 build's own under qemu (tests/cross):
# the pinned frames, the long runs and the recorder against the native one.
test:
	$$INSTALL_DEPS test
	cmake -S . -B "$$TEST_BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
	cmake --build "$$TEST_BUILD" -j "$$JOBS"
	ctest --test-dir "$$TEST_BUILD" --output-on-failure -j "$$JOBS"
	cmake -S . -B "$$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
		-DRAYLATTICE_SANITIZE=ON
	cmake --build "$$SANITIZE_BUILD" -j "$$JOBS"
	ctest --test-dir "$$SANITIZE_BUILD" --output-on-failure -j "$$JOBS" -LE e2e
	$$INSTALL_DEPS arm64
	cmake -S . -B "$$ARM64_TEST_BUILD" -DCMAKE_TOOLCHAIN_FILE="$(CURDIR)/cmake/aarch64-linux-gnu.cmake" \
		-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
		-DRAYLATTICE_NATIVE_RECORDER="$$(cd "$$TEST_BUILD" && pwd)/raylattice-record"
	cmake --build "$$ARM64_TEST_BUILD" -j "$$JOBS"
	ctest --test-dir "$$ARM64_TEST_BUILD" --output-on-failure -j "$$JOBS"

# Benchmarks in their own Release build: every stage and scene against the
# per-pixel and memory baselines, then the frame rate on screen under Xvfb.
bench:
	$$INSTALL_DEPS bench
	cmake -S . -B "$$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DRAYLATTICE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build "$$BENCH_BUILD" -j "$$JOBS" --target frame_bench threads_bench present_floor raylattice
	"$$BENCH_BUILD/bench/frame_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	"$$BENCH_BUILD/bench/threads_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bench/onscreen "$$BENCH_BUILD"

# The Debian package, from a Release tree of its own:
# raylattice_VERSION_ARCH.deb in DEB_DIR, checked by lintian.
deb:
	$$INSTALL_DEPS deb
	cmake -S . -B "$$DEB_BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DRAYLATTICE_PACKAGE=ON -DRAYLATTICE_DEB_DIR="$$DEB_DIR"
	cmake --build "$$DEB_BUILD" -j "$$JOBS"
	cmake --build "$$DEB_BUILD" --target deb

# The demo in a web page: the core built for wasm32-wasi in a CMake tree of
# its own, the page in WEB_BUILD/site, served on the loopback address
# until Ctrl-C, and the recorder for WASI beside it,
# WEB_BUILD/raylattice-record.wasm, which scripts/wasm-record runs.
web:
	$$INSTALL_DEPS web
	cmake -S src/web -B "$$WEB_BUILD" -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE="$(CURDIR)/cmake/wasm32-wasi.cmake"
	cmake --build "$$WEB_BUILD" -j "$$JOBS"
	node src/web/serve.mjs "$$WEB_BUILD/site" 8070

# The recorder cross-built for 64-bit ARM Linux with Debian's cross
# compiler; scripts/arm64-record runs it under qemu-aarch64.
arm64:
	$$INSTALL_DEPS arm64
	cmake -S . -B "$$ARM64_BUILD" -DCMAKE_TOOLCHAIN_FILE="$(CURDIR)/cmake/aarch64-linux-gnu.cmake" \
		-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build "$$ARM64_BUILD" -j "$$JOBS" --target raylattice-record

clean:
	rm -rf "$$RUN_BUILD" "$$TEST_BUILD" "$$SANITIZE_BUILD" "$$BENCH_BUILD" "$$DEB_BUILD" "$$ARM64_BUILD" \
		"$$ARM64_TEST_BUILD" "$$WEB_BUILD"
