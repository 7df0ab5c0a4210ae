# The two set-up commands: `make run` builds and starts the demo, `make test`
# builds and runs every test.  Each installs what it needs first.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test bench deb clean web

# The demo alone needs neither the test libraries nor the recorder's.  It
# runs paced at 70 frames per second in the largest window the desktop holds.
run:
	scripts/install-deps run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target raylattice
	$(BUILD)/raylattice --fps 70 --scale auto

test:
	scripts/install-deps test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAYLATTICE_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -LE e2e

# Benchmarks in their own Release build: every stage and scene against the
# per-pixel and memory baselines, then the frame rate on screen under Xvfb.
bench:
	scripts/install-deps bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRAYLATTICE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target frame_bench present_floor raylattice
	build-bench/bench/frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bench/onscreen build-bench

# The Debian package, from a Release tree of its own: raylattice_VERSION_ARCH.deb
# in DEB_DIR (this folder), checked by lintian.
DEB_BUILD := build-deb
DEB_DIR := $(CURDIR)
deb:
	scripts/install-deps deb
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DRAYLATTICE_PACKAGE=ON -DRAYLATTICE_DEB_DIR=$(DEB_DIR)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cmake --build $(DEB_BUILD) --target deb

# The demo in a web page: the core built for wasm32-wasi in a CMake tree of
# its own, the page in build-web/site, served on the loopback address
# until Ctrl-C.
WEB_BUILD := build-web
web:
	scripts/install-deps web
	cmake -S src/web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake
	cmake --build $(WEB_BUILD) -j $(JOBS)
	node src/web/serve.mjs $(WEB_BUILD)/site 8070

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize build-bench $(DEB_BUILD)
