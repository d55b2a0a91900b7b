# The two commands of the project: `make test` and `make run`.
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: test run deps configure-test configure-release build-test build-release bench clean \
        configure-fuzz build-fuzz fuzz fuzz-smoke smoke-run clean-trees
.PHONY: tsan configure-tsan build-tsan

deps:
	./scripts/install-deps

configure-test: deps
	cmake -S . -B build/test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSCREENMILL_SANITIZE=ON \
	      -DBUILD_TESTING=ON -DSCREENMILL_BENCHMARKS=OFF

build-test: configure-test
	cmake --build build/test -j $(JOBS)

# -noreset: the tests connect and leave one after another; a server that resets whenever its
# last client leaves refuses a test that connects during the reset.
test: build-test
	cd build/test && xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
	    ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests built with ThreadSanitizer in their own tree; only the tests of the threaded
# modules are registered there (SCREENMILL_TSAN_TESTS in cmake/ScreenMillBuild.cmake).
configure-tsan: deps
	cmake -S . -B build/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSCREENMILL_TSAN=ON \
	      -DBUILD_TESTING=ON -DSCREENMILL_BENCHMARKS=OFF

build-tsan: configure-tsan
	cmake --build build/tsan -j $(JOBS) --target screenmill_tsan_tests

tsan: build-tsan
	cd build/tsan && ctest -L tsan --output-on-failure --no-tests=error -j $(JOBS)

configure-release: deps
	cmake -S . -B build/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

build-release: configure-release
	cmake --build build/release -j $(JOBS)

# Without a display the program says so in one line and ends with status 1, which make passes on.
run: build-release
	build/release/bin/ScreenMill

# The start check CI makes of what a user runs: the release ScreenMill shown on a virtual display
# of its own and closed by SIGTERM, and RigHost started (scripts/smoke-run).
smoke-run: build-release
	scripts/smoke-run build/release

# Every benchmark executable of the release tree (the list CMake writes, scripts/run-benchmarks),
# or one of them: make bench BENCH=channel_model_bench. The window benchmarks and the start-up one
# need a display: all run on the virtual one of xvfb-run.
BENCH ?=
bench: build-release
	xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" scripts/run-benchmarks build/release $(BENCH)

# The libFuzzer harnesses of fuzz/, built by clang in their own tree and each run for
# FUZZ_TIME seconds, FUZZ_JOBS at once (0: all at once). fuzz-smoke is the short run CI makes.
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 0

configure-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	      -DSCREENMILL_SANITIZE=ON -DSCREENMILL_FUZZ=ON -DBUILD_TESTING=OFF -DSCREENMILL_BENCHMARKS=OFF

build-fuzz: configure-fuzz
	cmake --build build/fuzz -j $(JOBS) --target screenmill_fuzzers

# The harnesses that measure text start the toolkit, which needs a display.
fuzz: build-fuzz
	xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" fuzz/run-fuzzers build/fuzz $(FUZZ_TIME) $(FUZZ_JOBS)

fuzz-smoke: FUZZ_TIME = 10
fuzz-smoke: fuzz

clean:
	rm -rf build

# The trees a developer no longer needs: every build tree under build/ but those KEEP names
# (by default the test tree, which every change is built and tested in).
KEEP ?= test
clean-trees:
	@for cache in build/*/CMakeCache.txt; do \
	    [ -f "$$cache" ] || continue; \
	    tree=$$(dirname "$$cache"); \
	    case " $(KEEP) " in *" $${tree#build/} "*) continue;; esac; \
	    echo "removing $$tree ($$(du -sh "$$tree" | cut -f1))"; \
	    rm -rf "$$tree"; \
	done
