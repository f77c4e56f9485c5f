# The two commands of the README. Each installs what is missing, configures and builds.
BUILD ?= build
JOBS ?= $(shell nproc)
export JOBS

CONFIGURE = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_WERROR=ON

.PHONY: demo test build

build:
	scripts/setup.sh $(BUILD) $(CONFIGURE)

# The demo needs the library, the renderer and the CLI only (vornrender depends on the rest).
demo:
	VORN_BUILD_TARGETS=vornrender scripts/setup.sh $(BUILD) $(CONFIGURE)
	scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
