# The two commands a user needs: `make run` and `make test`; `make fuzz` runs the fuzzers longer.
# Each installs what is missing first: `make run` only what building and running the program
# need, `make test` (and `make fuzz`, `make bench`) also what the tests, fuzzers and benchmarks need.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps deps-run configure configure-run build build-run test fuzz run bench clean

all: build

deps-run:
	scripts/install-deps run

deps:
	scripts/install-deps test

# The program alone: no test programs and no benchmarks (they need the test packages).
configure-run: deps-run
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKV_BENCHMARKS=OFF

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKV_BENCHMARKS=ON

build-run: configure-run
	cmake --build $(BUILD) -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets built with clang and the sanitizers, each run for a few seconds
# (KV_FUZZ_SECONDS); `make test` only replays their corpora.
fuzz: deps
	scripts/run-fuzzers $(BUILD)/fuzz

run: build-run
	$(BUILD)/bin/korvane

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

clean:
	rm -rf $(BUILD)
