# The front door: `make play` and `make test` work on a fresh Debian or Ubuntu machine.
# Each keeps its own build folder, so neither rebuilds the other's files: `make play` builds
# only the game, as a Release build without its tests (and needs only the game's packages), in
# build-play/; `make test` builds everything with debug information in build/.
BUILD_DIR ?= build
PLAY_DIR ?= build-play
JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -G Ninja -S .
HAVE_DISPLAY = $(or $(DISPLAY),$(WAYLAND_DISPLAY))

SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
# Third-party leaks the sanitizer build is allowed, each with its reason in the file.
# keep_loaded.so keeps every library mapped until exit, so that leaks of a library the program
# has unloaded (the GL driver) still name it (tests/sanitize/keep_loaded.c); it is preloaded
# ahead of the sanitizer runtime, which ASan then must not refuse.
SANITIZE_PRELOAD = $(abspath $(SANITIZE_DIR))/tests/sanitize/libws_keep_loaded.so
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	LD_PRELOAD=$(SANITIZE_PRELOAD) \
	WS_KILL_ROUNDS=1000
XVFB = $(if $(HAVE_DISPLAY),,xvfb-run -a -s "-screen 0 1280x720x24")

.PHONY: play test check install deb bench deps deps-play build-play build-test sanitize fuzz soak deps-web web-navmeshes web serve-web test-web measure-web

# The play set (the game's packages) and the test set (those, and what tests and tools need).
deps-play:
	scripts/install-deps play

deps:
	scripts/install-deps test

build-play: deps-play
	$(CMAKE_CONFIGURE) -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	ninja -C $(PLAY_DIR) -j$(JOBS) wildscope

build-test: deps
	$(CMAKE_CONFIGURE) -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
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

# Installs the play build under PREFIX: bin/wildscope, its content, desktop entry, icons, metainfo.
PREFIX ?= /usr/local
install: build-play
	ninja -C $(PLAY_DIR) -j$(JOBS) icons
	cmake --install $(PLAY_DIR) --prefix $(PREFIX)

# A .deb of the play build in $(PLAY_DIR) (CPack).
deb: build-play
	ninja -C $(PLAY_DIR) -j$(JOBS) icons
	cd $(PLAY_DIR) && cpack -G DEB

# The content check needs the game alone: the play folder's build of it.
check: build-play
	$(PLAY_DIR)/app/wildscope check

# Benchmarks measure the Release build, so they share the play folder, with the tests' packages
# and targets switched on (make play switches them off again without rebuilding the game). Every
# bench program runs with Google Benchmark's flags (BENCH_FLAGS, e.g.
# BENCH_FLAGS=--benchmark_repetitions=5), each writes JSON, and the files are merged into one.
BENCH_OUT ?= $(PLAY_DIR)/bench-results
BENCH_FLAGS ?=
bench: deps
	$(CMAKE_CONFIGURE) -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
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

# The browser build: build/web is the page, build/web-cmake its build tree, build/web-deps the
# dependency cache (Debian sources compiled with emcc, npm modules).
WEB_OUT = $(BUILD_DIR)/web
WEB_DEPS = $(BUILD_DIR)/web-deps
WEB_TREE = $(BUILD_DIR)/web-cmake
WEB_NAV = $(BUILD_DIR)/web-navmeshes
WEB_JOBS ?= 6

deps-web: deps
	scripts/install-deps-web $(WEB_DEPS)
	JOBS=$(WEB_JOBS) scripts/web/build-deps $(WEB_DEPS)

# Navigation meshes baked by the desktop build's Recast, again whenever the content changed.
web-navmeshes: deps
	$(CMAKE_CONFIGURE) -B $(BUILD_DIR)
	ninja -C $(BUILD_DIR) -j$(WEB_JOBS) wildscope-navbake
	@if [ ! -f $(WEB_NAV)/.baked ] || [ -n "$$(find content $(BUILD_DIR)/app/wildscope-navbake -newer $(WEB_NAV)/.baked -print -quit)" ]; then \
		rm -rf $(WEB_NAV) && $(BUILD_DIR)/app/wildscope-navbake content $(WEB_NAV) && touch $(WEB_NAV)/.baked; \
	fi

web: deps-web web-navmeshes
	. scripts/web/emenv && emcmake cmake -G Ninja -S . -B $(WEB_TREE) -DCMAKE_BUILD_TYPE=Release \
		-DWS_WEB_DEPS=$(abspath $(WEB_DEPS)) -DWS_WEB_OUT=$(abspath $(WEB_OUT)) -DWS_NPM_MODULES=$(abspath $(WEB_DEPS))/npm/node_modules \
		-DWS_WEB_NAVMESHES=$(abspath $(WEB_NAV))
	. scripts/web/emenv && ninja -C $(WEB_TREE) -j$(WEB_JOBS)

serve-web: web
	python3 scripts/web/serve.py $(WEB_OUT)

# The desktop build is built too: the browser's agents are compared with its run of the same script.
test-web: web
	ninja -C $(BUILD_DIR) -j$(WEB_JOBS) wildscope
	python3 scripts/web/test_web.py $(WEB_OUT)

# The budgets of the browser build (download, page load, frame time against the desktop).
measure-web: web build-test
	python3 scripts/web/measure.py $(BUILD_DIR)

# Every unit test and end-to-end script with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the kill test at 1000 kills around saves.
sanitize: deps
	$(CMAKE_CONFIGURE) -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWS_SANITIZE=ON
	ninja -C $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) $(XVFB) ctest --output-on-failure -j$(JOBS)

# Long libFuzzer runs of every harness (clang), FUZZ_SECONDS each; findings stay in
# $(FUZZ_DIR)/tests/fuzz/run-NAME/.
fuzz: deps
	CC=clang CXX=clang++ $(CMAKE_CONFIGURE) -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWS_FUZZ=ON \
		-DWS_FUZZ_SECONDS=$(FUZZ_SECONDS)
	ninja -C $(FUZZ_DIR) -j$(JOBS) fuzz_scene fuzz_prefab fuzz_prefs fuzz_settings fuzz_driver fuzz_sound fuzz_model fuzz_navcache
	cd $(FUZZ_DIR) && ctest --output-on-failure -L fuzz

# The kill test around saves at 1000 kills, on the normal build.
soak: build-test
	cd $(BUILD_DIR) && WS_KILL_ROUNDS=1000 ctest --output-on-failure -R SurvivesBeingKilledAtAnyMoment
