# Checks of the how-to-play pages that tools/pagegen writes into the resource folder.
fq_add_gtest(fq_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp
  LIBS PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
# A build that reuses a prebuilt resource folder has no page generator to wait for.
if(TARGET fq_pages)
  add_dependencies(fq_pages_test fq_pages)
endif()
