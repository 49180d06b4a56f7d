# The two commands a newcomer needs: `make run` and `make test`.
# Ports (cross-built, tested under qemu-user): `make port PORT=armel`, `make ports`;
# release packages: `make dist`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FUZZ_TIME  ?= 60
CMAKE_GEN   = -G Ninja
PORTS       = armel armhf arm64 s390x
VERSION     = $(shell sed -n "s/^project.Ombrolux VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)
PREFIX     ?= /usr/local

# Warnings are errors in every build made from here (CMake reads this on a
# build folder's first configure; a plain cmake build only warns).
export OMBROLUX_WERROR ?= ON

WEB_BUILD  ?= build-web
# The browser build reuses the native build's generated assets (the generator
# runs on the host).
WEB_ASSETS ?= $(abspath $(BUILD))/assets/out

.PHONY: all deps deps-run deps-live configure build run live test test-asan bench bench-frames bench-frames-arm fuzz install \
        port ports dist web-deps web test-web clean

all: build

deps:
	@sh scripts/install-deps.sh

deps-run:
	@sh scripts/install-deps.sh run

deps-live:
	@sh scripts/install-deps.sh live

# Configured again each time (quick): a build first made by `make run` gains
# its tests once `make test` has installed GoogleTest.
configure:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the demo and the capture tool (its fall-back without a display).
run: deps-run
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target ombrolux ombrolux-capture
	@sh scripts/run-demo.sh $(BUILD)

# The demo in a window, rebuilt on every save and reopened at the moment it
# showed, paused if it was: `make live`, or `make live LIVE="--at forest --paused"`.
LIVE ?=
live: deps-live
	$(MAKE) --no-print-directory configure
	@sh scripts/live.sh $(BUILD) $(LIVE)

# Every test, then the same tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (that build reuses the generated assets).
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan

# The assets: those $(BUILD) reuses itself, or those it generated.
BUILD_ASSETS = $(or $(shell sed -n 's/^OMBROLUX_PREBUILT_ASSETS:PATH=//p' $(BUILD)/CMakeCache.txt 2>/dev/null),$(abspath $(BUILD))/assets/out)

test-asan: build
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOMBROLUX_SANITIZE=ON \
	    -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_PREBUILT_ASSETS=$(BUILD_ASSETS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE no-sanitize

# Each benchmark program, then (with valgrind) the instructions callgrind
# counts for one iteration of each of its benchmarks (--benchmark_min_time=0),
# start-up included: a figure that, unlike the times, repeats from run to run.
bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done
	@if command -v valgrind >/dev/null; then \
	    echo "== instructions under callgrind (one iteration of each benchmark)"; \
	    for b in $(BUILD)/bench/bench_*; do \
	        valgrind --tool=callgrind --callgrind-out-file=$(BUILD)/bench/callgrind.out.$$(basename $$b) \
	            $$b --benchmark_min_time=0 >/dev/null 2>$(BUILD)/bench/callgrind.log.$$(basename $$b) && \
	        printf '%-16s %s\n' "$$(basename $$b)" \
	            "$$(grep '^summary:' $(BUILD)/bench/callgrind.out.$$(basename $$b) | cut -d' ' -f2) instructions"; \
	    done; \
	    echo "(callgrind_annotate $(BUILD)/bench/callgrind.out.NAME shows them by function)"; \
	fi
	@$(MAKE) --no-print-directory bench-frames-arm

# The demo and the four tools into PREFIX/bin (DESTDIR works as usual).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Instructions per frame inside draw_frame, by scene, over the whole demo
# (callgrind, Release build in BENCH_BUILD; reuses $(BUILD)'s assets if built).
BENCH_BUILD ?= build-release
bench-frames: deps
	@ASSETS=$${ASSETS:-$(if $(wildcard $(BUILD)/assets/out),$(abspath $(BUILD))/assets/out)} \
	    sh scripts/bench-frames.sh $(BENCH_BUILD)

# ARM instructions per frame inside draw_frame, by scene, beside the x86
# counts of bench-frames, and the sound's per 1/60 s: the armel port built for
# the handheld's ARM920T, run whole under qemu-user (a few minutes). Fails
# when a frame's drawing takes more than 1,000,000 instructions. The last
# step of `make bench`.
bench-frames-arm: deps
	@ASSETS=$${ASSETS:-$(if $(wildcard $(BUILD)/assets/out),$(abspath $(BUILD))/assets/out)} \
	    sh scripts/bench-frames-arm.sh $(BENCH_BUILD)

# Each fuzz target for FUZZ_TIME seconds (clang, libFuzzer, ASan+UBSan, in
# build-fuzz/); `make test` only replays the committed corpora.
fuzz: deps
	@sh fuzz/run.sh $(FUZZ_TIME) build-fuzz

# One port (cross-built into build-$(PORT) with this build's generated assets):
# its tests under qemu-user, and the whole demo's capture log and sound the same
# bytes as the native build's.
port:
	@case " $(PORTS) " in *" $(PORT) "*) ;; *) echo "usage: make port PORT=<$(PORTS)>" >&2; exit 2 ;; esac
	@sh scripts/install-deps.sh run
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target ombrolux-capture
	sh scripts/port-check.sh $(PORT) $(BUILD) $(JOBS)

ports:
	@for p in $(PORTS); do $(MAKE) --no-print-directory port PORT=$$p || exit 1; done

# dist/ombrolux-$(VERSION)-linux-<arch>.tar.gz for this machine and the ARM ports.
dist: deps-run
	$(MAKE) --no-print-directory configure
	sh scripts/make-dist.sh $(VERSION) $(BUILD) $(JOBS)

web-deps:
	@sh scripts/install-deps.sh web

# The demo as a static site (index.html, ombrolux.js, ombrolux.wasm) and the
# capture tool for Node, in $(WEB_BUILD)/, with Debian's Emscripten.
$(WEB_BUILD)/build.ninja: export NODE_PATH := /usr/share/nodejs
$(WEB_BUILD)/build.ninja:
	@sh scripts/install-deps.sh web
	emcmake cmake -S . -B $(WEB_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOMBROLUX_PREBUILT_ASSETS=$(WEB_ASSETS)

web: export NODE_PATH := /usr/share/nodejs
web: build web-deps $(WEB_BUILD)/build.ninja
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The Node capture against the native one, then the page in Chromium, Firefox,
# WebKitGTK and an emulated phone (Firefox's driver is installed by npm into
# $(WEB_BUILD)/test-node).
test-web: web
	sh tests/web/node_capture.sh $(BUILD) $(WEB_BUILD)
	sh tests/web/install-puppeteer.sh $(WEB_BUILD)/test-node
	/usr/bin/python3 tests/web/page_test.py $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) build-fuzz $(WEB_BUILD) $(PORTS:%=build-%) dist
