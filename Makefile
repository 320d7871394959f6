# Two commands on a fresh Debian 12 machine:
#   make run    install what is needed, build, start the app
#   make test   install what is needed, build, run every test
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
SOAK_SECONDS ?= 1800
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# One configuration for the sanitizer build, so that the soak reuses what
# test-sanitize built instead of reconfiguring and rebuilding it.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCHMARKS=OFF -DVELTRANE_WERROR=ON

.PHONY: deps build run test test-sanitize fuzz soak bench format clean view

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only the app (not the tests, benchmarks or the bake tool). The
# shader files are read relative to the working directory, so the app starts
# from the repository root, where Resources/Shaders resolves.
run: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target veltrane
	cd $(CURDIR) && ./$(BUILD_DIR)/veltrane

test: build
	bash scripts/test-setup.sh
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Warnings are errors here: CI runs this first.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(SANITIZE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	bash scripts/test-setup.sh
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -E '^e2e\.'

# libFuzzer (clang, AddressSanitizer + UndefinedBehaviorSanitizer): each target
# runs FUZZ_SECONDS seconds (default 300; CI runs 60).
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DVELTRANE_FUZZ=ON -DVELTRANE_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_preset fuzz_assignment fuzz_roundtrip
	bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The real window under Xvfb, driven by random edits, preset loads, resizes
# and keys for SOAK_SECONDS seconds (default 1800; CI runs 90), built with the
# sanitizers. Start-up and shut-down add at most about three minutes, whatever
# the app does.
soak: deps
	cmake -S . -B $(SANITIZE_DIR) $(SANITIZE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target veltrane
	python3 tools/soak/soak.py --app $(SANITIZE_DIR)/veltrane --source . --seconds $(SOAK_SECONDS)

# Shows a tileset (veltrane-bake --tiles DIR) in the browser viewer, served
# from this machine: make view TILES=DIR [PORT=8123], then open the address printed.
view:
	@test -n "$(TILES)" || { echo "usage: make view TILES=DIR [PORT=8123]"; exit 2; }
	@test -f "$(TILES)/tileset.json" || { echo "$(TILES)/tileset.json: no tileset there"; exit 2; }
	@bash scripts/test-setup.sh
	node tools/viewer/serve.mjs "$(TILES)" $(or $(PORT),8123)

bench: build
	for b in $(BUILD_DIR)/bench_*; do $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
