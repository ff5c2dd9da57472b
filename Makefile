# The two commands of the README, and a few helpers. Each installs what it needs first.
# Programs for users are built without tests and without -Werror; the test and benchmark builds
# (and CI, with WERROR=ON) treat warnings as errors.
JOBS    ?= $(shell nproc)
WERROR  ?= OFF
CMAKE   := cmake -G Ninja -Wno-dev
PROGRAMS := -DBUILD_TESTING=OFF -DTEMBREL_WERROR=$(WERROR)
CHECKED := -DBUILD_TESTING=ON -DTEMBREL_WERROR=ON
ASAN    := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
TSAN    := -fsanitize=thread -fno-omit-frame-pointer

FUZZ_SECONDS ?= 600
FUZZERS := message_file_fuzz byte_pattern_fuzz field_text_fuzz

.PHONY: deps build run test test-asan test-tsan bench fuzz screenshots package clean

deps:
	@scripts/install-deps

build: deps
	$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(PROGRAMS)
	cmake --build build/release -j $(JOBS)

run: build
	scripts/run-tembrel build/release

test: test-asan test-tsan

test-asan: deps
	$(CMAKE) -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug $(CHECKED) -DCMAKE_CXX_FLAGS="$(ASAN)"
	cmake --build build/asan -j $(JOBS)
	cd build/asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	$(CMAKE) -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug $(CHECKED) -DTEMBREL_WITH_UI=OFF \
	  -DCMAKE_CXX_FLAGS="$(TSAN)"
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -L 'engine|transport'

bench: deps
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTEMBREL_WERROR=ON \
	  -DTEMBREL_WITH_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	bench/run-all build/bench

# The parsers of outside text under libFuzzer, each for FUZZ_SECONDS from its seed corpus
# (tests/fuzz/corpus/<target>); what a run adds stays in build/fuzz.
fuzz: deps
	$(CMAKE) -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DBUILD_TESTING=OFF -DTEMBREL_WITH_UI=OFF -DTEMBREL_WERROR=ON -DTEMBREL_WITH_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZERS)
	tests/fuzz/run-all build/fuzz $(FUZZ_SECONDS) $(FUZZERS)

screenshots: build
	QT_QPA_PLATFORM=offscreen build/release/src/ui/screenshots/tembrel-screenshots build/screenshots

# Built with Debian's hardening flags, then judged as Debian judges a package.
package: export DEB_BUILD_MAINT_OPTIONS := hardening=+all
package: deps
	$(CMAKE) -S . -B build/package -DCMAKE_BUILD_TYPE=Release $(PROGRAMS) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build build/package -j $(JOBS)
	rm -f build/package/*.deb
	cd build/package && cpack
	desktop-file-validate packaging/org.example.tembrel.desktop
	appstreamcli validate --no-net packaging/org.example.tembrel.metainfo.xml
	lintian --fail-on error --display-info build/package/*.deb

clean:
	rm -rf build
