# The front door: `make play` and `make test` work on a fresh Debian or Ubuntu machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -G Ninja -S . -B $(BUILD_DIR)
HAVE_DISPLAY = $(or $(DISPLAY),$(WAYLAND_DISPLAY))

.PHONY: play test check bench deps build-release build-test

deps:
	scripts/install-deps

build-release: deps
	$(CMAKE_CONFIGURE) -DCMAKE_BUILD_TYPE=Release
	ninja -C $(BUILD_DIR) -j$(JOBS)

build-test: deps
	$(CMAKE_CONFIGURE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C $(BUILD_DIR) -j$(JOBS)

play: build-release
ifeq ($(HAVE_DISPLAY),)
	@echo "There is no display (DISPLAY and WAYLAND_DISPLAY are unset), so the game cannot open a window."
	@echo "Run it headless instead:  $(BUILD_DIR)/app/wildscope --headless --frames 600"
	@echo "or drive it with a script: $(BUILD_DIR)/app/wildscope --script FILE"
	@exit 1
else
	$(BUILD_DIR)/app/wildscope
endif

test: build-test
ifeq ($(HAVE_DISPLAY),)
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j8
else
	cd $(BUILD_DIR) && ctest --output-on-failure -j8
endif

check: build-test
	$(BUILD_DIR)/app/wildscope check

# Every bench program with Google Benchmark's flags (BENCH_FLAGS, e.g.
# BENCH_FLAGS=--benchmark_repetitions=5), each writing JSON, merged into one file.
BENCH_OUT ?= $(BUILD_DIR)/bench-results
BENCH_FLAGS ?=
bench: deps
	$(CMAKE_CONFIGURE) -DCMAKE_BUILD_TYPE=Release
	ninja -C $(BUILD_DIR) -j$(JOBS)
	@mkdir -p $(BENCH_OUT)
	@set -e; runner=""; if [ -z "$(HAVE_DISPLAY)" ]; then runner='xvfb-run -a -s "-screen 0 1280x720x24"'; fi; \
	merged=""; \
	for b in $$(find $(BUILD_DIR)/bench -type f -perm -u+x -name '*_bench' -not -path '*/CMakeFiles/*' | sort); do \
		name=$$(basename $$b); echo "== $$b"; \
		eval $$runner "$$b" --benchmark_out=$(BENCH_OUT)/$$name.json --benchmark_out_format=json $(BENCH_FLAGS); \
		merged="$$merged $$name=$(BENCH_OUT)/$$name.json"; \
	done; \
	$(BUILD_DIR)/bench/common/merge_bench_results $(BUILD_DIR)/bench.json $$merged; \
	echo "all figures: $(BUILD_DIR)/bench.json"
