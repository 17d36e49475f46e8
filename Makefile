# Entry points: `make run` builds the program and starts it in a scratch folder; `make example`
# builds it and replays the shipped example (examples/) in a folder of its own, then checks the
# files it wrote; `make test` builds everything and runs every test. `make test-sanitize` runs
# them again in a build under AddressSanitizer and UndefinedBehaviorSanitizer. `make bench`
# times the kernels beside BLAS/LAPACK and whole runs; `make bench-smoke` does the same on small
# sizes in seconds. CI runs bench-smoke, test, example and test-sanitize.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RUN_DIR ?= scratch
EXAMPLE_DIR ?= example-run
EXAMPLE_FILES = examples/predictors.crn examples/predictands.crn examples/predictand_coords.txt \
	examples/example_log.txt

.PHONY: all build run example test test-sanitize bench bench-smoke bench-build clean

all: build

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DLUNVO_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && ../build/release/lunvo

# The replay: Return at the start prompt, "y" to read the answers from a log file, its name,
# and Return at the closing pause. The console goes to console.txt.
example: build
	rm -rf $(EXAMPLE_DIR)
	mkdir -p $(EXAMPLE_DIR)
	cp $(EXAMPLE_FILES) $(EXAMPLE_DIR)/
	cd $(EXAMPLE_DIR) && printf '\ny\nexample_log.txt\n\n' | $(CURDIR)/build/release/lunvo > console.txt
	bash examples/check.sh $(EXAMPLE_DIR)

test:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNVO_SANITIZE=OFF
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLUNVO_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

# The yardstick runs on one thread, as the program does.
bench-build:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DLUNVO_TESTS=OFF -DLUNVO_BENCH=ON
	cmake --build build/bench -j $(JOBS)

bench: bench-build
	cd build/bench && OPENBLAS_NUM_THREADS=1 ./bench/lunvo_bench_kernels --benchmark_color=false
	cd build/bench && ./bench/lunvo_bench_runs

bench-smoke: bench-build
	cd build/bench && OPENBLAS_NUM_THREADS=1 ./bench/lunvo_bench_kernels --smoke --benchmark_color=false --benchmark_min_time=0.05
	cd build/bench && ./bench/lunvo_bench_runs --smoke --repeat 1

clean:
	rm -rf build
