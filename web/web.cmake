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
target_link_options(fizzlum-quirk PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','ccall','UTF8ToString']" "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  # A driver run waits for the network in real time (netwait, and the frames
  # of a run with work under way): the wait sleeps, giving the browser the
  # time its fetches need, the call stack set aside meanwhile.
  -sASYNCIFY=1
  # game.js.symbols beside game.js: the wasm functions' names by number, for
  # reading a profile of the page (bench/web/); the page never fetches it.
  --emit-symbol-map
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/leveldefs.json@/res/leveldefs.json"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/levels.json@/res/levels.json"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/settings.json@/res/settings.json"
  "SHELL:--preload-file ${FQ_SOUND_LENGTHS}@/res/sound-lengths.txt")
set_property(TARGET fizzlum-quirk APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/leveldefs.json ${PROJECT_SOURCE_DIR}/assets/levels.json
  ${PROJECT_SOURCE_DIR}/assets/settings.json ${FQ_SOUND_LENGTHS})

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
