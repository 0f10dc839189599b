# The installation (`cmake --install build --prefix P`) and the Debian package
# (`cd build && cpack -G DEB`).
#
#   P/bin/fizzlum-quirk
#   P/share/fizzlum-quirk/                        images, sounds, pages, shipped JSON
#   P/share/applications/fizzlum-quirk.desktop    the menu entry
#   P/share/icons/hicolor/NxN/apps/fizzlum-quirk.png
#
# The installed binary finds share/fizzlum-quirk from its own folder (see
# src/app/cli.h), so a prefix can be moved as a whole.

install(TARGETS fizzlum-quirk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${FQ_RESOURCE_DIR}/ DESTINATION ${FQ_INSTALL_DATA_DIR})
# The image generator's icon theme folder (tools/imagegen).
install(DIRECTORY ${FQ_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/fizzlum-quirk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fizzlum-quirk)
set(CPACK_PACKAGE_VENDOR "${FQ_SETTING_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${FQ_SETTING_PUBLISHER} <${FQ_SETTING_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "match-3 puzzle game with balloons")
set(CPACK_PACKAGE_DESCRIPTION
  "Swap balloons, burst runs, make and combine special balloons, break blockers and win 60 levels in five modes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FQ_SETTING_URL}")
# The libraries are read off the binary by dpkg-shlibdeps; fontconfig finds the
# game's faces at run time, so the font packages are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-slab, fonts-comic-neue, fonts-adf-gillius, fonts-dejavu-core")
# libcurl is opened at the first request, not linked (src/engine/http.cpp), so
# dpkg-shlibdeps does not see it: the package that holds it here is named.
set(FQ_LIBCURL_PACKAGE libcurl4)
find_program(FQ_DPKG_QUERY dpkg-query)
if(FQ_DPKG_QUERY AND FQ_LIBCURL_FILE)
  execute_process(COMMAND ${FQ_DPKG_QUERY} -S "${FQ_LIBCURL_FILE}" OUTPUT_VARIABLE FQ_LIBCURL_OWNER
                  ERROR_QUIET RESULT_VARIABLE FQ_LIBCURL_FOUND)
  if(FQ_LIBCURL_FOUND EQUAL 0 AND FQ_LIBCURL_OWNER MATCHES "^([^:, ]+)")
    set(FQ_LIBCURL_PACKAGE ${CMAKE_MATCH_1})
  endif()
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${FQ_LIBCURL_PACKAGE}")
include(CPack)
