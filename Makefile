# Verdalo: `make run` to fly, `make test` to check everything.
# Both install what is missing first: run-deps what the program needs, deps
# the test tools as well (tools/setup/install-deps.sh).

JOBS ?= $(shell nproc)
BUILD := build
# CMake's own make calls nest inside this one: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

# The builds make test checks, in order. Each NAME has NAME_DIR, its folder;
# NAME_FLAGS, how it is configured; and may have NAME_CTEST (what its ctest
# selects), NAME_ENV (the environment ctest runs in) and NAME_NEEDS (steps
# before it is configured). Every build is configured, built and run by CTest
# the same way: one rule, test-NAME. Adding a build is adding its lines here.
TESTS := native web sanitizers windows

# The program, its tests, the bench's short run and the end-to-end tests.
# The tests and the bench are there once their packages are (make deps), so
# make run, make bench and make test all configure this folder alike.
native_DIR := $(BUILD)
native_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The page built with emscripten, its unit tests under node, and the page in
# Chromium, Firefox ESR and WebKitGTK (each check once per engine, the last two
# under the private Xvfb), its frames compared with the desktop program's
# (build/verdalo_frames, from the native build).
web_DIR := build-web
web_FLAGS = -DCMAKE_TOOLCHAIN_FILE='$(EMSCRIPTEN_TOOLCHAIN)' -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
web_NEEDS := web-deps
# A browser's driver may lose its session on a busy machine (WebKitGTK's did,
# once, with two make tests at a time): a failed test is run once more, and a
# fault of the page fails both runs.
web_CTEST := --repeat until-pass:2
web_FRESH = $(call fresh,$(web_DIR),$(EMSCRIPTEN_TOOLCHAIN))
# Debian's emscripten, or an emsdk's whose emcc is on the PATH. Asked of the
# shell when a recipe is expanded, which is after its prerequisites (the
# installer) have run and before its own first line: the installer is always
# a prerequisite. make's $(wildcard) would keep what it saw before.
EMSCRIPTEN_TOOLCHAIN = $(or $(shell for f in /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  "$$(dirname "$$(readlink -f "$$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"; do \
  [ -f "$$f" ] && { echo "$$f"; break; }; done),$(error no emscripten toolchain (Emscripten.cmake) found; tools/setup/install-web-deps.sh installs emscripten))
# $(call configure,NAME): how the build NAME's folder is configured, by make
# test and by the targets that build in it (make web, make bench-web) alike.
configure = cmake $($1_FRESH) -S . -B '$($1_DIR)' $($1_FLAGS)

# CMake reads a toolchain only when a folder is first configured: a folder
# configured without the toolchain its build names (build-web/ by a make web
# that ran before emscripten was there) is configured anew, never built as a
# native tree. $(call fresh,FOLDER,TOOLCHAIN) is then --fresh, and says so.
# The cache keeps the toolchain as FILEPATH or, once configured with --fresh,
# as UNINITIALIZED: only the path is compared.
fresh = $(shell [ -f '$1/CMakeCache.txt' ] && \
  [ "$$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' '$1/CMakeCache.txt')" != '$2' ] && \
  echo "$1 was configured without the toolchain $2: configuring it anew" >&2 && echo --fresh)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with clang, and the TGA loader's fuzzer for 30 seconds (make fuzz: ten minutes).
sanitizers_DIR := build-asan
sanitizers_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVERDALO_SANITIZE=ON -DVERDALO_FUZZ=ON -DBUILD_TESTING=ON
sanitizers_CTEST := -L 'unit|fuzz'
# The sanitizers' option parser splits at spaces unless a value is quoted.
sanitizers_ENV := LSAN_OPTIONS='suppressions="$(CURDIR)/tests/lsan.supp":print_suppressions=0'

# verdalo.exe and the unit tests for 64-bit Windows, cross-built with
# mingw-w64 and run under Wine (freeglut and GoogleTest built for Windows on
# the first run into build-windows/deps, then reused).
windows_DIR := build-windows
windows_FLAGS := -DCMAKE_TOOLCHAIN_FILE='$(CURDIR)/cmake/mingw-w64.cmake' -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH='$(CURDIR)/build-windows/deps' -DBUILD_TESTING=ON
windows_NEEDS := windows-deps host-tools
# In the C locale, which many a shell and service has: Wine and CPack must
# still take folder names beyond ASCII.
windows_ENV := LC_ALL=C

# What the test tools keep between runs (Mesa's shader cache, fontconfig's,
# Chromium's settings, npm's downloads) stays in the clone, not in the home
# folder of whoever runs the tests; make clean removes it with the builds.
# Mesa makes its cache folder but not the folders above it: tool-home does.
TOOL_HOME := $(CURDIR)/build-cache
TOOL_USERS := $(TESTS:%=test-%) fuzz tour bench bench-web
$(TOOL_USERS): tool-home
$(TOOL_USERS): export XDG_CACHE_HOME := $(TOOL_HOME)/cache
$(TOOL_USERS): export XDG_CONFIG_HOME := $(TOOL_HOME)/config
$(TOOL_USERS): export npm_config_cache := $(TOOL_HOME)/npm
$(TOOL_USERS): export npm_config_update_notifier := false
tool-home:
	@mkdir -p '$(TOOL_HOME)/cache' '$(TOOL_HOME)/config'

.PHONY: tool-home run-deps deps host-tools build run test $(TESTS:%=test-%) $(TESTS:%=configure-%) windows-deps windows \
  web-deps web-build-deps serve-deps web package-web serve-web bench-web-deps bench-web install uninstall package package-windows fuzz trees tour bench clean

run-deps:
	@tools/setup/install-deps.sh

deps:
	@tools/setup/install-deps.sh test

# configure-NAME: the build's folder configured as its lines say.
.SECONDEXPANSION:
$(TESTS:%=configure-%): configure-%: $$($$*_NEEDS)
	@$(call configure,$*) >/dev/null

# test-NAME: configure, build, then ctest under a private Xvfb.
$(TESTS:%=test-%): test-%: deps configure-%
	@cmake --build '$($*_DIR)' -j $(JOBS)
	$($*_ENV) tools/launch/with-xvfb.sh ctest --test-dir '$($*_DIR)' --output-on-failure -j $(JOBS) $($*_CTEST)

ifeq ($(shell uname -s),Linux)
test: $(TESTS:%=test-%)
else
test:
	$(error make test needs Linux: its tests preload a clock shim into the program and run it under Xvfb)
endif

# Only the program: compiler warnings and errors are shown, progress is not.
build: run-deps configure-native
	@echo "building $(BUILD)/verdalo"
	@cmake --build '$(BUILD)' -j $(JOBS) --target verdalo >/dev/null

# macOS has no X display to look for; elsewhere xdpyinfo tells.
HAVE_DISPLAY = $(shell [ "$$(uname -s)" = Darwin ] || xdpyinfo >/dev/null 2>&1 && echo yes)

# Escape ends the program with status 1 and closing its window with 0: both
# are a normal end of the flight.
run: build
	$(if $(HAVE_DISPLAY),,$(error no X display found (DISPLAY='$(DISPLAY)'): make run needs a desktop session))
	@program="$$(cd '$(BUILD)' && pwd)/verdalo" && cd assets && "$$program"; status=$$?; [ $$status -le 1 ] || exit $$status

# The fuzzer alone, for ten minutes; new inputs go to build-asan/tests/image/fuzz-corpus.
fuzz: deps configure-sanitizers
	@cmake --build $(sanitizers_DIR) -j $(JOBS) --target fuzz_tga
	VERDALO_FUZZ_SECONDS=600 ctest --test-dir $(sanitizers_DIR) -R '^fuzz_tga$$' --output-on-failure

# Redraws assets/tree1.tga and assets/tree2.tga, and the icons made from the
# first (the desktop's, verdalo.exe's and the page's); commit them with the generator.
# The icon tool writes through libpng, one of the test tools' packages.
trees: deps configure-native
	@cmake --build '$(BUILD)' -j $(JOBS) --target make_trees make_icon >/dev/null
	'$(BUILD)/make_trees' assets
	'$(BUILD)/make_icon' assets/tree1.tga package/verdalo.png
	'$(BUILD)/make_icon' assets/tree1.tga package/verdalo.ico
	'$(BUILD)/make_icon' assets/tree1.tga web/icon-192.png 192
	'$(BUILD)/make_icon' assets/tree1.tga web/icon-512.png 512

# A scripted flight under a private Xvfb, one screenshot per step in build/tour.
# A step with no name acts without a picture.
TOUR := 01-start= 02-turn-right=d*6 03-look-down=f*6 04-wireframe=click:1 =click:1 \
  05-walk-in=w*15 06-turn-across=d*20 07-billboards-off=click:3 =click:3 08-rise=space*6 \
  09-zoom-out=z*10 10-zoom-in=x*20 =z*10 11-new-world=F5
TOUR_OUT := $(BUILD)/tour
tour: deps configure-native
	@cmake --build '$(BUILD)' -j $(JOBS) --target verdalo_frames >/dev/null
	tools/launch/with-xvfb.sh '$(BUILD)/verdalo_frames' 1700000000 '$(TOUR_OUT)' $(TOUR)

# Each figure timed back to back with its floor, in one table (about a minute).
bench: deps configure-native
	@cmake --build '$(BUILD)' -j $(JOBS) --target verdalo_bench >/dev/null
	tools/launch/with-xvfb.sh '$(BUILD)/bench/verdalo_bench'

# What the Windows cross build needs: packages, and freeglut and GoogleTest built for Windows.
windows-deps:
	@tools/setup/install-windows-deps.sh $(windows_DIR)
	@tools/setup/build-windows-deps.sh $(windows_DIR) $(JOBS)

# verdalo.exe for 64-bit Windows.
windows: configure-windows
	@cmake --build $(windows_DIR) -j $(JOBS) --target verdalo

# build-windows/verdalo-VERSION-win64.zip (verdalo.exe, its images and a note)
# and verdalo-VERSION-win64-setup.exe, the installer with an uninstaller.
# CPack reads a folder's name beyond ASCII only in a UTF-8 locale.
package-windows: windows
	cd $(windows_DIR) && LC_ALL=C.UTF-8 cpack

# The program, its tree images, menu entry, icon, manual page and docs, into
# PREFIX (cmake --install). What it wrote is kept in $(BUILD)/installed.txt,
# apart from CMake's own list, which every install rewrites (the tests' too);
# uninstall removes those files, and the program's own folders once empty.
PREFIX ?= /usr/local
INSTALLED := $(BUILD)/installed.txt
install: build
	cmake --install '$(BUILD)' --prefix '$(PREFIX)'
	@cp '$(BUILD)/install_manifest.txt' '$(INSTALLED)'

uninstall:
	@[ -f '$(INSTALLED)' ] || { echo "nothing installed from $(BUILD)" >&2; exit 1; }
	xargs -d '\n' rm -f <'$(INSTALLED)'
	@grep -E '/verdalo/[^/]+$$' '$(INSTALLED)' | xargs -d '\n' -n1 dirname | sort -u | \
	  xargs -d '\n' rmdir --ignore-fail-on-non-empty
	@rm '$(INSTALLED)'

# build-package/verdalo_VERSION_ARCH.deb and verdalo-VERSION-Linux.tar.gz.
PACKAGE_BUILD := build-package
package:
	@tools/setup/install-deps.sh package
	cmake -DBUILD=$(PACKAGE_BUILD) -DJOBS=$(JOBS) -P cmake/package.cmake

# What the browser build and its checks need: emscripten, node, Chromium,
# Firefox ESR, WebKitGTK's WebDriver, puppeteer-core and selenium-webdriver;
# and the host tools its checks run.
web-deps: host-tools
	@tools/setup/install-web-deps.sh test

# What the browser's and the Windows checks run on this side, from the desktop
# build: the frames the page's are compared with, and the pixel census.
host-tools: deps configure-native
	@cmake --build '$(BUILD)' -j $(JOBS) --target verdalo_frames verdalo_census >/dev/null

# What make web needs (emscripten, and the closure compiler from npm), and
# what make serve-web needs beside it
# (node, and the npm package the server sends files with).
web-build-deps:
	@tools/setup/install-web-deps.sh
serve-deps:
	@tools/setup/install-web-deps.sh serve

# The page's site in build-web/site (index.html, its script, style, manifest,
# icons and service worker, verdalo.js, .wasm, .data, and the compressed forms
# of the text and data), built with emscripten from the same CMakeLists.txt.
web: web-build-deps
	@$(call configure,web) >/dev/null
	@echo "building $(web_DIR)/site"
	@cmake --build '$(web_DIR)' -j $(JOBS) --target verdalo_site >/dev/null

# build-web/verdalo-VERSION-web.zip: the page as a site for any static web
# server (README: In a browser).
package-web: web
	@cmake --build '$(web_DIR)' --target package_web >/dev/null
	@ls '$(web_DIR)'/verdalo-*-web.zip

# Serves the site, and nothing else of the build, on 127.0.0.1 only, on a
# free port, and prints the address; make serve-web LAN=1 opens it to the
# local network too, and says so.
serve-web: web serve-deps
	@node tools/server/serve-web.mjs $(if $(LAN),--lan) '$(web_DIR)/site'

# The browser's figures: a frame against its floor in the page, its main
# thread against the program's own calls, the page's load to its first frame,
# the size of each file that frame waits for, and Lighthouse's scores.
bench-web-deps:
	@tools/setup/install-web-deps.sh bench
bench-web: bench-web-deps
	@$(call configure,web) -DVERDALO_BENCH=ON >/dev/null
	@cmake --build '$(web_DIR)' -j $(JOBS) --target verdalo verdalo_web_bench >/dev/null
	VERDALO_WEB_BUILD='$(abspath $(web_DIR))' node bench/web_bench.mjs

clean:
	rm -rf $(foreach t,$(TESTS),$($(t)_DIR)) $(PACKAGE_BUILD) build-fuzz build-cache
