# The two commands of the README. Each installs what is missing, configures and builds.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test build

build:
	scripts/setup.sh $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_WERROR=ON

demo: build
	scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
