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
include(CPack)
