# The two commands a user needs: `make run` and `make test`; `make fuzz` runs the fuzzers longer.
# Each installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test fuzz run bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets built with clang and the sanitizers, each run for a few seconds
# (KV_FUZZ_SECONDS); `make test` only replays their corpora.
fuzz: deps
	scripts/run-fuzzers $(BUILD)/fuzz

run: build
	$(BUILD)/bin/korvane

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

clean:
	rm -rf $(BUILD)
