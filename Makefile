# Thin wrapper over the CMake presets and CTest.
JOBS ?= $(shell nproc)
EXAMPLE ?= examples/water_proton

.PHONY: all run test deps clean

all: run

deps:
	@if [ "$$(id -u)" = 0 ]; then \
	  pkgs=""; \
	  command -v cmake >/dev/null || pkgs="$$pkgs cmake"; \
	  command -v g++ >/dev/null || pkgs="$$pkgs g++"; \
	  command -v ninja >/dev/null || pkgs="$$pkgs ninja-build"; \
	  [ -f /usr/include/zlib.h ] || pkgs="$$pkgs zlib1g-dev"; \
	  [ -d /usr/include/gtest ] || pkgs="$$pkgs libgtest-dev"; \
	  [ -d /usr/include/benchmark ] || pkgs="$$pkgs libbenchmark-dev"; \
	  if [ -n "$$pkgs" ]; then apt-get update && apt-get install -y $$pkgs; fi; \
	fi

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	cd $(EXAMPLE) && ../../build/release/src/korvesta .

test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

clean:
	rm -rf build
