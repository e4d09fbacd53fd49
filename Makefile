# Sheetrun: `make` builds, `make test` builds and runs every test, `make demo` runs the demo.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all bootstrap configure build test demo keytest bench fuzz clean

all: build

bootstrap:
	@scripts/bootstrap.sh

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: bootstrap configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The demo application (apps/planner), built with sheetbuild and run in the terminal; its
# data files go to $(BUILD)/apps. The initial data file is written only the first time, so
# that a plan kept in PLANNER.PLN survives the next `make demo`.
demo: build
	mkdir -p $(BUILD)/apps
	$(BUILD)/sheetbuild build apps/planner/planner.toml -o $(BUILD)/apps/PLANNER.OVR \
		$$(test -e $(BUILD)/apps/PLANNER.PLN && echo --no-data)
	cd $(BUILD)/apps && ../sheetrun PLANNER.OVR

# The key test: every key and mouse event as the BIOS and the program see them (Ctrl+C ends it).
keytest: build
	$(BUILD)/sheetrun --keytest

bench: build
	$(BUILD)/bench_store
	$(BUILD)/bench_recalc
	$(BUILD)/bench_screen
	$(BUILD)/bench_lzw
	$(BUILD)/bench_build

# libFuzzer targets under the sanitizers, built with clang-16 (tests/fuzz), each run for
# FUZZ_SECONDS on its corpus.
FUZZ_SECONDS ?= 20
fuzz:
	@scripts/bootstrap.sh fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) tests/fuzz/run.sh build-fuzz

clean:
	rm -rf $(BUILD)
