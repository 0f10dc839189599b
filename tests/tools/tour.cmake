# The tour of docs/tour/ still plays through on this build.
add_test(NAME tour COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tour_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(tour PROPERTIES TIMEOUT 300 PROCESSORS 2
  ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
