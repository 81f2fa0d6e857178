# The README's commands, and the programs run from the tree.
#   CXX=clang++   the compiler (default: CMake's own choice)
#   BUILD=dir     the build tree (default: build; the sanitized tree is dir/sanitize)
#   CMAKE_FLAGS=  more configure options
# `make test` is the developer's command: it turns compiler warnings into errors.
BUILD ?= build
JOBS ?= $(shell nproc)
ifneq ($(origin CXX),default)
  COMPILER := -DCMAKE_CXX_COMPILER=$(CXX)
endif
# $(call configure,tree,options): configure quietly; only notes and errors show.
configure = cmake -S . -B $(1) $(2) $(COMPILER) $(DEVELOPER) $(CMAKE_FLAGS) >/dev/null

.PHONY: all test run apply clean build sanitize web web-run package dist fuzz link-figures

all: build

build:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS)

sanitize:
	$(call configure,$(BUILD)/sanitize,-DCMAKE_BUILD_TYPE=Debug -DLITPACK_SANITIZE=ON)
	cmake --build $(BUILD)/sanitize -j $(JOBS)

# Unit and whole-program tests under the sanitizers, then the terminal tests
# of the real programs in the optimised tree.
test: DEVELOPER := -DLITPACK_WERROR=ON
test: build sanitize
	ctest --test-dir $(BUILD)/sanitize --output-on-failure --no-tests=error -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The viewer on the shipped pack: only the viewer is built.
run:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS) --target litview
	cd pack && $(abspath $(BUILD))/litview

# The form generator in a scratch directory, where its application files land.
apply:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS) --target appform
	mkdir -p $(BUILD)/applications
	cd $(BUILD)/applications && $(abspath $(BUILD))/appform

# The Debian package, $(BUILD)/litpack_<version>_<arch>.deb, the same bytes
# from the same tree: dated by the last commit, or in a tree without git (an
# unpacked release tarball) by the changelog's latest entry, unless
# SOURCE_DATE_EPOCH says otherwise; and packed under one umask (CPack gives
# its parts the modes the umask leaves).
package: export SOURCE_DATE_EPOCH ?= $(shell if [ -e .git ]; then git log -1 --format=%ct; \
  else dpkg-parsechangelog -l packaging/changelog -S Timestamp; fi)
package: build
	umask 022 && cmake --build $(BUILD) --target package

# The source tarball of a release, $(BUILD)/litpack-<version>.tar.gz with
# its .sha256, from the last commit: the same bytes from any clone of it.
dist:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) --target dist

# The fuzz targets for longer, in a sanitized tree of their own (libFuzzer
# comes with clang): make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 600
fuzz: COMPILER := -DCMAKE_CXX_COMPILER=$(if $(filter default,$(origin CXX)),clang++,$(CXX))
fuzz:
	$(call configure,$(BUILD)/fuzz,-DCMAKE_BUILD_TYPE=Debug -DLITPACK_SANITIZE=ON -DLITPACK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	ctest --test-dir $(BUILD)/fuzz --output-on-failure --no-tests=error -L fuzz -j $(JOBS)

# The web edition: both programs built with Emscripten into $(BUILD)/web/site,
# and that site served on 127.0.0.1, on PORT if given, else on 8037 or, where
# that is taken, on a free port.
web:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS) --target web

web-run: web
	node web/serve.mjs $(BUILD)/web/site $(PORT)

# The viewer over slow links (behind tools/link_relay), against the PC's own
# times: each fade's time on screen, the steps shown, the bytes sent.
link-figures: build
	$(BUILD)/bench/link/link_figures

clean:
	rm -rf $(BUILD)
