# Two commands on a fresh Debian 12 machine:
#   make run    install what is needed, build, start the app
#   make test   install what is needed, build, run every test
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test test-sanitize bench format clean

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
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCHMARKS=OFF -DVELTRANE_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	bash scripts/test-setup.sh
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -E '^e2e\.'

bench: build
	for b in $(BUILD_DIR)/bench_*; do $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
