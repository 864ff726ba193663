# Two entry points: `make run` and `make test`. Both install missing Debian
# packages first, then configure and build in ./build. `make package` builds
# the Debian package in ./build.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
ARGS ?=

.PHONY: all deps configure build run test package bench fuzz clean

all: build

deps:
	@./scripts/install-deps

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		./$(BUILD_DIR)/src/ZuvoPDFDesk $(ARGS); \
	else \
		echo "No display found: starting Zuvo PDF Desk under xvfb-run (a virtual screen)."; \
		xvfb-run -a -s "-screen 0 1400x900x24" ./$(BUILD_DIR)/src/ZuvoPDFDesk $(ARGS); \
	fi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j$$(nproc)

package: build
	cmake --build $(BUILD_DIR) --target package

# Every bench runs, each timed; one that fails does not stop the others.
bench: build
	@failed=""; for b in $$(find $(BUILD_DIR)/bench -maxdepth 1 -type f -perm -u+x -name 'zuvo_bench_*' | sort); do \
		echo "== $$(basename $$b)"; start=$$(date +%s); \
		"$$b" || failed="$$failed $$(basename $$b)"; \
		echo "== $$(basename $$b): $$(( $$(date +%s) - start )) s, load $$(cut -d' ' -f1-3 /proc/loadavg)"; \
	done; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

# Fuzzing, apart from the normal build: clang with sanitizers in
# $(FUZZ_BUILD_DIR), then each target for FUZZ_SECONDS, at most 4 at a time.
# The picture targets run under a picture budget of FUZZ_IMAGE_MEMORY_LIMIT_MB,
# with libFuzzer's malloc and RSS limits set from it; the oracle target holds
# each decode of up to a megapixel, and each preview of up to 64 MP (inputs up
# to 4.5 MB, an uncompressed BMP's size), to what the gate reserved for it, and
# ends its log with its runs, inputs a second and the decode nearest its limit.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_IMAGE_MEMORY_LIMIT_MB ?= 256
FUZZ_TARGETS = zuvo_fuzz_pdf zuvo_fuzz_office zuvo_fuzz_operations zuvo_fuzz_image zuvo_fuzz_image_oracle \
	zuvo_fuzz_convert_oracle zuvo_fuzz_exif zuvo_fuzz_jpeg zuvo_fuzz_update

fuzz: deps
	@command -v clang++ >/dev/null && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || \
		{ echo "make fuzz needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev"; exit 1; }
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUVO_FUZZ=ON -DZUVO_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) --target $(FUZZ_TARGETS) zuvo_fuzz_seeds
	ZUVO_IMAGE_MEMORY_LIMIT_MB=$(FUZZ_IMAGE_MEMORY_LIMIT_MB) ./scripts/run-fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
