# Checks of the sounds that tools/soundgen writes into the resource folder.
fq_add_gtest(fq_sounds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
  LIBS PkgConfig::SDL2_MIXER PkgConfig::SDL2)
# A build that reuses a prebuilt resource folder has no generator to wait for.
if(TARGET fq_sounds)
  add_dependencies(fq_sounds_test fq_sounds)
endif()
