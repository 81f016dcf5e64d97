# Two CMake trees: build/win (mingw-w64, run under Wine) and build/host (Python modules, native tests).
BUILD    := $(CURDIR)/build
JOBS     ?= $(shell nproc)
PYTHON   ?= $(shell command -v python3)
HOST_CFG := -S . -B $(BUILD)/host -DQO_OUT=$(BUILD) -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(PYTHON)
WIN_CFG  := -S . -B $(BUILD)/win -DQO_OUT=$(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake

.PHONY: all deps build test demo clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake $(HOST_CFG) >/dev/null
	cmake --build $(BUILD)/host -j $(JOBS)
	cmake $(WIN_CFG) >/dev/null
	cmake --build $(BUILD)/win -j $(JOBS)

# Host tests first; the Wine suite runs last and ends with CTest's summary
# (GUI tests alone, MACHINE tests one at a time); then nothing of Wine may be
# left running (the check prints only what it finds).
test: build
	@status=0; \
	cd $(BUILD)/host && ctest --output-on-failure -j $(JOBS) || status=1; \
	cd $(BUILD)/win && ctest --output-on-failure -j $(JOBS) || status=1; \
	$(BUILD)/win/qo-wine --leftovers || status=1; \
	exit $$status

demo: build
	@demo/run-demo.sh

clean:
	rm -rf $(BUILD)
