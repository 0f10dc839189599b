# The browser build, included by the top CMakeLists.txt under emcmake: the
# engine, the game and the app compiled by Emscripten, on the page's backend
# (src/engine/backends/web/), with the images, fonts and icons of a native
# build copied beside the page. scripts/web.sh makes the native resources
# first and configures this build into build-web/.
if(NOT FQ_PREBUILT_RESOURCES OR NOT EXISTS "${FQ_PREBUILT_RESOURCES}/leveldefs.json")
  message(FATAL_ERROR "the web build takes the resources of a native build: "
                      "-DFQ_PREBUILT_RESOURCES=<native build>/resources")
endif()
set(FQ_ICON_SOURCE "${FQ_PREBUILT_RESOURCES}/../icons" CACHE PATH "The icons a native build drew")
set(FQ_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")
include(${PROJECT_SOURCE_DIR}/cmake/prebuilt_resources.cmake)
fq_borrow_resources("${FQ_PREBUILT_RESOURCES}" "${FQ_RESOURCE_DIR}")
# The sounds' lengths, as the native build measured them (fq_soundlengths).
set(FQ_SOUND_LENGTHS "${FQ_PREBUILT_RESOURCES}/../sound-lengths.txt" CACHE FILEPATH
    "The native build's table of sound lengths")
if(NOT EXISTS "${FQ_SOUND_LENGTHS}")
  message(FATAL_ERROR "no table of sound lengths at ${FQ_SOUND_LENGTHS} (the native build's fq_sound_lengths)")
endif()

# Emscripten's optimiser, run at the link, needs Debian's acorn on the
# NODE_PATH, however the build is started.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
# Emscripten's own optimiser at -O2 (its -O3 spends minutes for little).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
# The JSON reader reports broken files by exceptions.
add_compile_options(-fexceptions -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions)

# nlohmann/json is a header library: Debian's copy, seen through an include
# root that holds it alone (the host's /usr/include must not reach emcc).
set(FQ_WEB_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${FQ_WEB_INCLUDE})
find_path(FQ_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(CREATE_LINK ${FQ_NLOHMANN_DIR}/nlohmann ${FQ_WEB_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${FQ_WEB_INCLUDE})

include(GNUInstallDirs)
set(FQ_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/fizzlum-quirk")
set(FQ_INSTALL_FULL_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/fizzlum-quirk")
add_subdirectory(src)

# The shipped JSON files (from assets/, as the native build copies them) and
# the sound lengths live in the page's memory file system under /res (game.data);
# the pictures are fetched by the browser from res/ as they are first drawn.
set(FQ_WEB_DATA
  ${PROJECT_SOURCE_DIR}/assets/leveldefs.json@/res/leveldefs.json
  ${PROJECT_SOURCE_DIR}/assets/levels.json@/res/levels.json
  ${PROJECT_SOURCE_DIR}/assets/settings.json@/res/settings.json
  ${FQ_SOUND_LENGTHS}@/res/sound-lengths.txt)
set(FQ_WEB_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','ccall','UTF8ToString']" "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  # game.js.symbols beside game.js: the wasm functions' names by number, for
  # reading a profile of the page (bench/web/); the page never fetches it.
  --emit-symbol-map)
foreach(d ${FQ_WEB_DATA})
  list(APPEND FQ_WEB_LINK_OPTIONS "SHELL:--preload-file ${d}")
endforeach()

# Asyncify, for a driver run alone: the run waits for the network in real
# time (netwait, and each frame that has work under way), and the wait
# sleeps (emscripten_sleep in Http::pump), giving the browser the time its
# fetches need while the call stack is set aside, then taken up again. Only
# the functions that can be on the stack at such a sleep are instrumented,
# not the whole game: the rest never sleeps (the page's frames on the real
# clock; the start-up, whose fonts, script and documents the page loads before
# main; fsync, whose store of the documents folder the page makes after the
# frame, see web_library.js). Runtime::frame is here because it calls
# Http::pump, though with no time to wait, and dynCall_* because a call that
# may throw goes out to the page's invoke_* and comes back through one. A
# function that sleeps or calls one that does, left off the list, would be
# passed through by the unwinding of the stack, and the run would go on
# wrong. So (asyncify_check.mjs)
# - each link fails when a name here no longer names a function;
# - the link of the checked build (fq_web_checked, into checked/: the same
#   game with its function names and Binaryen's asserts) fails when a
#   function not here may reach a sleep by its calls;
# - and the checked build runs the browser tests' driver scenarios, where
#   its asserts trap at the first call that returns into a function not here
#   while the stack is being unwound: the ways to a sleep through a virtual
#   call or a std::function, which the check of the calls cannot follow.
set(FQ_ASYNCIFY_ONLY
  "main"
  "dynCall_*"
  "app::Driver::*"
  "eng::web::WebHost::advance(double)"
  "eng::web::WebHost::step()"
  "eng::Runtime::frame(double)"
  "eng::Runtime::waitForWork(double)"
  "eng::Http::pump(int)"
  # The benchmark's hooks (?bench) play driver scripts and step the host, so
  # their calls reach the sleep too, though a bench has no network to wait for.
  "fq_web_bench_*"
  "app::HeaviestFrame::*"
  "app::(anonymous namespace)::runScript*")
string(REPLACE ";" "\n" FQ_ASYNCIFY_ONLY_LINES "${FQ_ASYNCIFY_ONLY}")
set(FQ_ASYNCIFY_ONLY_FILE ${CMAKE_BINARY_DIR}/CMakeFiles/asyncify-only.txt)
file(CONFIGURE OUTPUT ${FQ_ASYNCIFY_ONLY_FILE} CONTENT "${FQ_ASYNCIFY_ONLY_LINES}\n")
set(FQ_WEB_ASYNCIFY -sASYNCIFY=1 -sASYNCIFY_ONLY=@${FQ_ASYNCIFY_ONLY_FILE})
find_program(FQ_WEB_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(FQ_WASM_DIS wasm-dis NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(FQ_ASYNCIFY_CHECK ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${FQ_WEB_NODE}
    ${PROJECT_SOURCE_DIR}/web/asyncify_check.mjs ${FQ_ASYNCIFY_ONLY_FILE})

# The checked build: the same objects as the page's game.
add_executable(fq_web_checked ${PROJECT_SOURCE_DIR}/src/app/web_main.cpp)
target_link_libraries(fq_web_checked PRIVATE fq_app)
set_target_properties(fq_web_checked PROPERTIES OUTPUT_NAME game SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checked)
target_link_options(fizzlum-quirk PRIVATE ${FQ_WEB_LINK_OPTIONS} ${FQ_WEB_ASYNCIFY})
target_link_options(fq_web_checked PRIVATE ${FQ_WEB_LINK_OPTIONS} ${FQ_WEB_ASYNCIFY}
  -sBINARYEN_EXTRA_PASSES=--pass-arg=asyncify-asserts --profiling-funcs)
set_target_properties(fizzlum-quirk PROPERTIES CXX_LINKER_LAUNCHER "${FQ_ASYNCIFY_CHECK};--")
set_target_properties(fq_web_checked PROPERTIES
  CXX_LINKER_LAUNCHER "${FQ_ASYNCIFY_CHECK};--calls;${FQ_WASM_DIS};--")
foreach(t fizzlum-quirk fq_web_checked)
  set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/assets/leveldefs.json ${PROJECT_SOURCE_DIR}/assets/levels.json
    ${PROJECT_SOURCE_DIR}/assets/settings.json ${FQ_SOUND_LENGTHS}
    ${FQ_ASYNCIFY_ONLY_FILE} ${PROJECT_SOURCE_DIR}/web/asyncify_check.mjs)
endforeach()

# The game's three faces, as fontconfig finds them natively (see
# engine/backends/sdl/fonts.cpp), copied for the page's FontFace loads.
set(FQ_WEB_FONTS "")
set(FQ_WEB_FONT_NAMES "")
foreach(face "Rockwell|Roboto Slab:style=Bold" "Architects Daughter|Comic Neue:style=Regular"
             "Gill Sans MT Condensed|Gillius ADF No2 Cond:style=Condensed")
  string(REPLACE "|" ";" face "${face}")
  list(GET face 0 name)
  list(GET face 1 pattern)
  execute_process(COMMAND fc-match -f "%{file}" "${pattern}" OUTPUT_VARIABLE file RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${file}")
    message(FATAL_ERROR "no font file for ${pattern} (scripts/setup.sh installs the fonts)")
  endif()
  list(APPEND FQ_WEB_FONTS "${file}")
  list(APPEND FQ_WEB_FONT_NAMES "${name}")
endforeach()

set(FQ_PAGE_FILES
  ${PROJECT_SOURCE_DIR}/web/index.html
  ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest
  ${PROJECT_SOURCE_DIR}/src/engine/backends/web/web_page.js)
set(FQ_PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
# Lists go to the copying script joined by "|" (a ";" would split the command).
string(REPLACE ";" "|" FQ_PAGE_FILES_ARG "${FQ_PAGE_FILES}")
string(REPLACE ";" "|" FQ_WEB_FONTS_ARG "${FQ_WEB_FONTS}")
string(REPLACE ";" "|" FQ_WEB_FONT_NAMES_ARG "${FQ_WEB_FONT_NAMES}")
add_custom_command(
  OUTPUT ${FQ_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR} -DRESOURCES=${FQ_RESOURCE_DIR} -DICONS=${FQ_ICON_SOURCE}
          "-DFILES=${FQ_PAGE_FILES_ARG}" "-DFONTS=${FQ_WEB_FONTS_ARG}"
          "-DFONT_NAMES=${FQ_WEB_FONT_NAMES_ARG}" -P ${PROJECT_SOURCE_DIR}/web/copy_page.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${FQ_PAGE_STAMP}
  DEPENDS ${FQ_PAGE_FILES} ${PROJECT_SOURCE_DIR}/web/copy_page.cmake ${FQ_RESOURCE_DIR}/leveldefs.json
  COMMENT "Copying the page, its pictures, fonts and icons"
  VERBATIM)
add_custom_target(fq_page ALL DEPENDS ${FQ_PAGE_STAMP})
