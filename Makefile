# The front door: `make play` and `make test` work on a fresh Debian or Ubuntu machine.
# Each keeps its own build folder, so neither rebuilds the other's files: `make play` builds
# only the game, as a Release build, in build-play/; `make test` builds everything with
# debug information in build/.
BUILD_DIR ?= build
PLAY_DIR ?= build-play
JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -G Ninja -S .
HAVE_DISPLAY = $(or $(DISPLAY),$(WAYLAND_DISPLAY))

.PHONY: play test check bench deps build-play build-test

deps:
	scripts/install-deps

build-play: deps
	$(CMAKE_CONFIGURE) -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release
	ninja -C $(PLAY_DIR) -j$(JOBS) wildscope

build-test: deps
	$(CMAKE_CONFIGURE) -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C $(BUILD_DIR) -j$(JOBS)

play: build-play
ifeq ($(HAVE_DISPLAY),)
	@echo "There is no display (DISPLAY and WAYLAND_DISPLAY are unset), so the game cannot open a window."
	@echo "Run it headless instead:  $(PLAY_DIR)/app/wildscope --headless --frames 600"
	@echo "or drive it with a script: $(PLAY_DIR)/app/wildscope --script FILE"
	@exit 1
else
	$(PLAY_DIR)/app/wildscope
endif

test: build-test
ifeq ($(HAVE_DISPLAY),)
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j$(JOBS)
else
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)
endif

check: build-test
	$(BUILD_DIR)/app/wildscope check

# Benchmarks measure the Release build, so they share the play folder's configuration. Every
# bench program runs with Google Benchmark's flags (BENCH_FLAGS, e.g.
# BENCH_FLAGS=--benchmark_repetitions=5), each writes JSON, and the files are merged into one.
BENCH_OUT ?= $(PLAY_DIR)/bench-results
BENCH_FLAGS ?=
bench: deps
	$(CMAKE_CONFIGURE) -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release
	ninja -C $(PLAY_DIR) -j$(JOBS)
	@mkdir -p $(BENCH_OUT)
	@set -e; runner=""; if [ -z "$(HAVE_DISPLAY)" ]; then runner='xvfb-run -a -s "-screen 0 1280x720x24"'; fi; \
	merged=""; \
	for b in $$(find $(PLAY_DIR)/bench -type f -perm -u+x -name '*_bench' -not -path '*/CMakeFiles/*' | sort); do \
		name=$$(basename $$b); echo "== $$b"; \
		eval $$runner "$$b" --benchmark_out=$(BENCH_OUT)/$$name.json --benchmark_out_format=json $(BENCH_FLAGS); \
		merged="$$merged $$name=$(BENCH_OUT)/$$name.json"; \
	done; \
	$(PLAY_DIR)/bench/common/merge_bench_results $(PLAY_DIR)/bench.json $$merged; \
	echo "all figures: $(PLAY_DIR)/bench.json"
