# Two CMake trees: build/win (mingw-w64, run under Wine) and build/host (Python modules, native tests).
BUILD    := $(CURDIR)/build
JOBS     ?= $(shell nproc)
PYTHON   ?= $(shell command -v python3)
HOST_CFG := -S . -B $(BUILD)/host -DQO_OUT=$(BUILD) -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(PYTHON)
WIN_CFG  := -S . -B $(BUILD)/win -DQO_OUT=$(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake

.PHONY: all deps build test check demo clean format

all: build

# Installs what is missing, then checks every tool once: a miss stops here.
deps:
	@tools/install-deps.sh
	@PYTHON=$(PYTHON) tools/check-tools.sh

build: deps
	cmake $(HOST_CFG) >/dev/null
	cmake --build $(BUILD)/host -j $(JOBS)
	cmake $(WIN_CFG) >/dev/null
	cmake --build $(BUILD)/win -j $(JOBS)

# The layout checks first (format, the include order of common/'s rooms), then host tests;
# the Wine suite runs last and ends with CTest's summary
# (GUI tests alone, MACHINE tests one at a time); then nothing of Wine may be
# left running (the check prints only what it finds). $(1): extra CTest
# arguments of the Wine suite. The suites run in a network namespace of their own
# (tools/own-network.sh): the player's port is fixed, and another tree's tests or
# the demo may run beside them.
define run_suites
	@status=0; \
	tools/format.sh --check || status=1; \
	tools/check-rooms.py || status=1; \
	cd $(BUILD)/host && $(CURDIR)/tools/own-network.sh ctest --output-on-failure -j $(JOBS) || status=1; \
	cd $(BUILD)/win && $(CURDIR)/tools/own-network.sh ctest --output-on-failure -j $(JOBS) $(1) || status=1; \
	$(BUILD)/win/qo-wine --leftovers || status=1; \
	exit $$status
endef

test: build
	$(call run_suites,)

# The quick loop: every test but the slow waits (label long).
check: build
	$(call run_suites,-LE long)

demo: build
	@demo/run-demo.sh

# Lays out every C++ file as .clang-format says (make test checks it).
format:
	@tools/format.sh

clean:
	rm -rf $(BUILD)
