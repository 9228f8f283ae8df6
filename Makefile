# Thin wrapper over CMake. `make run` starts Velmora beside its sample
# collections; `make test` builds and runs every test; `make package` builds
# the Debian package. Each installs the Debian packages it lacks first
# (scripts/install-deps holds the one list).
BUILD     ?= build
ASAN      ?= build-asan
PACKAGE_BUILD ?= build-package
PACKAGE_OUT ?= .
JOBS      ?= $(shell nproc)
CMAKE_GEN ?=
DEPS      := bash scripts/install-deps

.PHONY: all build run test test-asan package bench fuzz screenshots format format-check lint clean

all: build

# A first configure with the tests off, so that `make run` needs only the
# packages that build the program; `make test` turns them on.
$(BUILD)/CMakeCache.txt:
	$(DEPS) --run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and its collections, not the tests.
run: $(BUILD)/CMakeCache.txt
	$(DEPS) --run
	cmake --build $(BUILD) -j $(JOBS) --target velmora velmora_samples
	./$(BUILD)/velmora $(ARGS)

test: $(BUILD)/CMakeCache.txt
	$(DEPS)
	cmake -S . -B $(BUILD) -DVELMORA_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	python3 scripts/run-tests $(BUILD) -j $(JOBS)

$(ASAN)/CMakeCache.txt:
	$(DEPS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON

test-asan: $(ASAN)/CMakeCache.txt
	$(DEPS)
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  python3 scripts/run-tests $(ASAN) -j $(JOBS)

# The Debian package, built as a distribution builds one: Debian's compiler
# flags, ncursesw and the C++ runtime linked dynamically, per-user launchers.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	$(DEPS)
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	    -DVELMORA_TESTS=OFF -DVELMORA_STATIC=OFF -DVELMORA_LAUNCHER=per-user
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	lintian --fail-on error $(PACKAGE_BUILD)/velmora_*.deb
	cp $(PACKAGE_BUILD)/velmora_*.deb $(PACKAGE_OUT)/

bench:
	bash bench/run.sh

# Pictures of the four windows and the File menu, in a real xterm on a
# private X server (xvfb, xterm, xdotool, imagemagick), for the README.
# And one of the File menu in each X terminal the tests try (the package
# list in scripts/install-deps brings them).
screenshots: build
	python3 tests/e2e/xterm/screenshots.py $(BUILD)/velmora samples docs/screenshots
	/usr/bin/python3 tests/e2e/xterm/terminal_screenshots.py $(BUILD)/velmora samples docs/screenshots

fuzz:
	$(DEPS)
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
	rm -rf $(BUILD) $(ASAN) $(PACKAGE_BUILD)
