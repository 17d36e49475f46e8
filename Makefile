# Two entry points: `make run` builds the program and starts it in a scratch folder;
# `make test` builds everything and runs every test. `make test-sanitize` runs them again in a
# build under AddressSanitizer and UndefinedBehaviorSanitizer (CI runs both).
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RUN_DIR ?= scratch

.PHONY: all build run test test-sanitize clean

all: build

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DLUNVO_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && ../build/release/lunvo

test:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNVO_SANITIZE=OFF
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLUNVO_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build
