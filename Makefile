# Thin wrapper over CMake. `make run` starts Velmora beside its sample
# collections; `make test` builds and runs every test.
BUILD     ?= build
ASAN      ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_GEN ?=

.PHONY: all build run test test-asan bench fuzz screenshots format format-check lint clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/velmora $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON

test-asan: $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

bench:
	bash bench/run.sh

# Pictures of the four windows and the File menu, in a real xterm on a
# private X server (xvfb, xterm, xdotool, imagemagick), for the README.
screenshots: build
	python3 tests/e2e/xterm/screenshots.py $(BUILD)/velmora samples docs/screenshots

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

format-check:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs -r clang-format --dry-run --Werror

# One naming style for the whole tree, checked by clang-tidy over the normal
# build's compile commands (.clang-tidy holds the rules).
lint: $(BUILD)/CMakeCache.txt
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) '$(CURDIR)/(src|tests|bench|fuzz)/' >$(BUILD)/lint.log 2>&1 || \
	  { grep -E 'error:|warning:' $(BUILD)/lint.log | sort -u; exit 1; }

clean:
	rm -rf $(BUILD) $(ASAN)
