# The two commands a new user needs: `make demo` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := records event markup composer server
# The text parsers also run on inputs up to 64 KB with a 2 s limit per input, so that input whose
# cost grows faster than its length fails the run as a timeout instead of passing slowly.
FUZZ_FLAGS_markup   := -timeout=2 -max_len=65536
FUZZ_FLAGS_composer := -timeout=2 -max_len=65536
FUZZ_FLAGS_records  := -dict=tests/fuzz/records.dict
GENERATOR  := -G Ninja
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
NOPROXY    := env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u all_proxy -u ALL_PROXY
SOURCES     = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null)

.PHONY: deps configure build test demo bench format check-format sanitize fuzz clean install package

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

check-format: deps
	@out=$$(clang-format --dry-run $(SOURCES) 2>&1); \
	if [ -n "$$out" ]; then echo "$$out" | grep -E '^[^ ].*warning' | sed 's/:.*//' | sort -u | sed 's/^/unformatted: /'; \
	echo "run 'make format' to fix"; exit 1; fi

format:
	@clang-format -i $(SOURCES)

test: check-format build
	@cd $(BUILD) && $(NOPROXY) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Installs ostrel, kavro-server, the launcher and the icon under PREFIX (default /usr/local).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages ostrel_*.deb and kavro-server_*.deb in $(BUILD)/packages.
package: build
	@cd $(BUILD) && { cpack -G DEB -B packages >packages.log 2>&1 || { cat packages.log; exit 1; }; }
	@ls -1 $(CURDIR)/$(BUILD)/packages/*.deb

bench: build
	@bash scripts/run-bench $(BUILD)

demo: build
	@bash scripts/demo $(BUILD)

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && $(NOPROXY) QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan, and runs each for FUZZ_SECONDS on a
# scratch copy of its seed corpus (with its FUZZ_FLAGS_<target>); prints the executions each one
# managed. A crash or timeout input is left in FUZZ_BUILD as crash-* or timeout-*: add it to the
# target's corpus once fixed.
fuzz: deps
	@bash scripts/install-deps --fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 \
	  -DOSTREL_FUZZ=ON -DOSTREL_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  rm -rf $(FUZZ_BUILD)/corpus-$$t && cp -r tests/fuzz/corpus/$$t $(FUZZ_BUILD)/corpus-$$t; \
	  flags=""; case $$t in markup) flags="$(FUZZ_FLAGS_markup)";; composer) flags="$(FUZZ_FLAGS_composer)";; records) flags="$(FUZZ_FLAGS_records)";; esac; \
	  $(NOPROXY) $(FUZZ_BUILD)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$flags \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus-$$t 2>$(FUZZ_BUILD)/fuzz_$$t.log || { tail -40 $(FUZZ_BUILD)/fuzz_$$t.log; exit 1; }; \
	  echo "fuzz_$$t: $$(grep -m1 stat::number_of_executed_units $(FUZZ_BUILD)/fuzz_$$t.log | awk '{print $$2}') executions in $(FUZZ_SECONDS) s"; \
	done

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
