# Entry points for developers and CI. CI runs `make test` with CI=true, which
# turns compiler warnings into errors.

BUILD_DIR     := build
BUILD_TYPE    ?= RelWithDebInfo
KESTROVA_HOME ?= $(HOME)/.local/share/kestrova
PREFIX        ?= $(HOME)/.local
JOBS          ?= $(shell nproc)

# The install prefix is known at build time too: the program looks for its Paradox helper
# in the prefix's bin folder when it is not beside it.
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
# SANITIZE=1 builds and tests under ASan/UBSan in a tree of its own.
ifneq ($(SANITIZE),)
BUILD_DIR   := build-asan
CMAKE_FLAGS += -DKESTROVA_SANITIZE=ON
else
CMAKE_FLAGS += -DKESTROVA_SANITIZE=OFF
endif
ifneq ($(CI),)
CMAKE_FLAGS += -DKESTROVA_WERROR=ON
else
CMAKE_FLAGS += -DKESTROVA_WERROR=OFF
endif

.PHONY: build test run bench crashtest clean deps fuzz install

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The tests and the benches run beside a throw-away PostgreSQL 15 cluster, whose
# address scripts/with-pg-cluster passes on in KESTROVA_TEST_PG*.
test: build
	scripts/with-pg-cluster ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# Registers the aliases on $(KESTROVA_HOME)/Datenbk and starts the program there.
run: build
	mkdir -p "$(KESTROVA_HOME)/Datenbk"
	$(BUILD_DIR)/src/aliastool/TalvenBauAlias "$(KESTROVA_HOME)"
	cd "$(KESTROVA_HOME)" && exec "$(CURDIR)/$(BUILD_DIR)/src/main/Kestrova"

# Kestrova, kestrova (the command line), TalvenBauAlias and kestrova-pxread into $(PREFIX)/bin,
# so that a cron line finds `kestrova` on its PATH.
install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

bench: build
	@scripts/with-pg-cluster sh -c '\
		for b in engine_bench report_bench backup_bench import_bench export_bench; do \
			if [ -x $(BUILD_DIR)/bench/$$b ]; then \
				$(BUILD_DIR)/bench/$$b || exit 1; \
			else \
				echo "bench: $(BUILD_DIR)/bench/$$b was not built"; \
			fi; \
		done'

# The long form of the crash harness (CI runs its short form in `make test`).
crashtest: build
	scripts/crashtest $(BUILD_DIR)

# libFuzzer targets of fuzz/ under clang with ASan/UBSan, in their own tree; each runs
# FUZZ_SECONDS. New crashes land in fuzz/crashes/<target>/.
FUZZ_DIR     := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := filter values project csv memo stream import_values pxkopf

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKESTROVA_FUZZ=ON -DKESTROVA_SANITIZE=OFF -DBUILD_TESTING=OFF $(filter -DKESTROVA_WERROR%,$(CMAKE_FLAGS))
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	fuzz/run --build-dir $(FUZZ_DIR) --seconds $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR)
