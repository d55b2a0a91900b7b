# The two commands of the project: `make test` and `make run`.
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: test run deps configure-test configure-release build-test build-release bench clean
.PHONY: tsan configure-tsan build-tsan

deps:
	./scripts/install-deps

configure-test: deps
	cmake -S . -B build/test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSCREENMILL_SANITIZE=ON \
	      -DBUILD_TESTING=ON -DSCREENMILL_BENCHMARKS=OFF

build-test: configure-test
	cmake --build build/test -j $(JOBS)

test: build-test
	cd build/test && xvfb-run -a -s "-screen 0 1600x1200x24" \
	    ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests built with ThreadSanitizer in their own tree; only the tests of the threaded
# modules are registered there (SCREENMILL_TSAN_TESTS in cmake/ScreenMillBuild.cmake).
configure-tsan: deps
	cmake -S . -B build/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSCREENMILL_TSAN=ON \
	      -DBUILD_TESTING=ON -DSCREENMILL_BENCHMARKS=OFF

build-tsan: configure-tsan
	cmake --build build/tsan -j $(JOBS)

tsan: build-tsan
	cd build/tsan && ctest -L tsan --output-on-failure --no-tests=error -j $(JOBS)

configure-release: deps
	cmake -S . -B build/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

build-release: configure-release
	cmake --build build/release -j $(JOBS)

run: build-release
	@if [ -x build/release/app/ScreenMill ]; then \
	    build/release/app/ScreenMill; \
	else \
	    echo "The designer program ScreenMill is not built yet: only its foundation libraries exist so far."; \
	fi

bench: build-release
	build/release/bench/screenmill_bench

clean:
	rm -rf build
