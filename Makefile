# The two commands of the README, and the programs run from the tree.
CMAKE_FLAGS := -DCMAKE_CXX_COMPILER=clang++
JOBS := $(shell nproc)

.PHONY: all test run apply clean build sanitize

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLITPACK_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build/sanitize -j $(JOBS)

# Unit and whole-program tests under the sanitizers, then the terminal tests
# of the real programs in the optimised tree.
test: build sanitize
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The viewer on the shipped pack.
run: build
	cd pack && ../build/litview

# The form generator in a scratch directory, where its application files land.
apply: build
	mkdir -p build/applications
	cd build/applications && ../appform

clean:
	rm -rf build
