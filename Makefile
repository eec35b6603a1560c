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

# Benchmarks measure the Release build, so they share the play folder's configuration.
bench: deps
	$(CMAKE_CONFIGURE) -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release
	ninja -C $(PLAY_DIR) -j$(JOBS)
	@set -e; for b in $$(find $(PLAY_DIR)/bench -type f -perm -u+x -not -path '*/CMakeFiles/*' | sort); do \
		echo "== $$b"; "$$b"; \
	done
