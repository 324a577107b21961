# Two commands do everything on a fresh Debian 12 machine: make test, make demo.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
PACKAGE_BUILD ?= build-package
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
ifeq ($(CI),true)
CMAKE_ARGS += -DKL_WERROR=ON
endif

.PHONY: all deps build test demo sanitize tsan fuzz format format-check tidy bench bench-report clean package \
	package-check reproducible package-upgrade

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The read-ahead and report tests in a build with ThreadSanitizer. Tests that
# start programs are left out: Qt starts children with vfork semantics, and
# a child sharing the parent's memory garbles the sanitizer's bookkeeping of
# the parent's threads (false reports in whatever runs next). Qt's own
# libraries are not instrumented; tests/tsan.supp says what that needs.
TSAN_DATABASE_TESTS = ReadAhead.*:DatabaseTest.*
TSAN_REPORT_TESTS = -Batch*:CalcProfile*:FakeLibreOffice*:NutzungsnachweisLibreOffice*:OdbcReport*:SpreadsheetApplication*:StatementChoice*:StatementIndexUse*:ViewerLauncher*:*Pdf*
TSAN_ENV = TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
  QT_QPA_PLATFORM=offscreen KL_BUILD_DIR=$(CURDIR)/$(TSAN_BUILD)
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TSAN=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_database test_reports
	$(TSAN_ENV) $(TSAN_BUILD)/tests/test_database --gtest_filter='$(TSAN_DATABASE_TESTS)'
	$(TSAN_ENV) $(TSAN_BUILD)/tests/test_reports --gtest_filter='$(TSAN_REPORT_TESTS)'

# The libFuzzer harnesses of fuzz/, built with clang, each run FUZZ_SECONDS.
FUZZ_HARNESSES = fuzz_configuration fuzz_connection fuzz_template fuzz_report
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_HARNESSES)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: build
	@scripts/demo.sh $(BUILD)

# clang-tidy with .clang-tidy's checks on src/ and tests/, from the build's
# compile_commands.json.
tidy: build
	scripts/clang-tidy.sh $(BUILD) $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKL_BENCHMARKS=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@scripts/bench.sh $(BUILD)-bench

bench-report: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKL_BENCHMARKS=ON
	cmake --build $(BUILD)-bench -j $(JOBS) --target bench_report kl-demo-db kl_template
	@scripts/bench-report.sh $(BUILD)-bench

# The Debian package (debian/, dpkg-buildpackage -us -uc -b) from a copy of
# the tree in build-package/, then unpacked and checked.
package: deps
	scripts/build-package.sh $(PACKAGE_BUILD) $(JOBS)
	$(PACKAGE_BUILD)/src/tremsil-kontrollliste/obj-*/kl-demo-db $(PACKAGE_BUILD)/demo.sqlite
	deb=$$(ls $(PACKAGE_BUILD)/tremsil-kontrollliste_*.deb) && \
	  KL_BUILD_PATH=$(CURDIR) tests/package/check-install.sh --deb $$deb /usr /etc $$(dpkg-deb -f $$deb Version) \
	    $(PACKAGE_BUILD)/demo.sqlite && \
	  echo "Paket: $$deb"

# What a Debian maintainer checks on the built package: lintian, pedantic,
# and hardening-check on the installed programs.
package-check: package
	scripts/check-package.sh $(PACKAGE_BUILD)

# Two package builds in different folders, with the same SOURCE_DATE_EPOCH,
# must give bit-identical .debs.
reproducible: deps
	scripts/check-reproducible.sh $(PACKAGE_BUILD)-repro $(JOBS)

# In a Debian 12 minbase chroot (debootstrap, needs the network): a fresh
# apt-get install of the package, a site file, and an upgrade without a
# terminal to a build with changed defaults. As root.
package-upgrade: package
	tests/package/upgrade-in-chroot.sh $(PACKAGE_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BUILD)-bench $(PACKAGE_BUILD) $(PACKAGE_BUILD)-repro
