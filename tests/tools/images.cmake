# Checks of the images that tools/imagegen writes into the resource folder.
fq_add_gtest(fq_images_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/images_test.cpp
  LIBS PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
# The game's table of trimmed pictures, which the folder must agree with.
target_include_directories(fq_images_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(fq_images_test PRIVATE FQ_TEST_ICON_DIR="${FQ_ICON_DIR}")
add_dependencies(fq_images_test fq_icons)
# A build that reuses a prebuilt resource folder has no generator to wait for
# (and skips the check that redraws a few images).
if(TARGET fq_images)
  add_dependencies(fq_images_test fq_images)
  target_compile_definitions(fq_images_test PRIVATE FQ_IMAGEGEN="$<TARGET_FILE:fq_imagegen>")
else()
  target_compile_definitions(fq_images_test PRIVATE FQ_IMAGEGEN="")
endif()
