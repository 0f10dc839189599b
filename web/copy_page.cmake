# Puts the page beside game.js: the page's own files, the pictures of the
# resource folder under res/, the fonts under fonts/ and the icons under
# icons/. The sounds go under res/ too, fetched at their first play. The
# lists come joined by "|".
foreach(list FILES FONTS FONT_NAMES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
foreach(f ${FILES})
  file(COPY ${f} DESTINATION ${OUT})
endforeach()
file(GLOB pictures ${RESOURCES}/*.png ${RESOURCES}/*.jpg ${RESOURCES}/*.mp3)
file(MAKE_DIRECTORY ${OUT}/res ${OUT}/fonts ${OUT}/icons)
file(COPY ${pictures} DESTINATION ${OUT}/res)
# fonts/fonts.json names the face that stands in for each of the game's.
set(list "")
foreach(f name IN ZIP_LISTS FONTS FONT_NAMES)
  file(COPY ${f} DESTINATION ${OUT}/fonts)
  get_filename_component(base ${f} NAME)
  if(list)
    string(APPEND list ",\n")
  endif()
  string(APPEND list "  {\"name\": \"${name}\", \"file\": \"${base}\"}")
endforeach()
file(WRITE ${OUT}/fonts/fonts.json "[\n${list}\n]\n")
foreach(n 48 128 256)
  configure_file(${ICONS}/hicolor/${n}x${n}/apps/fizzlum-quirk.png ${OUT}/icons/icon-${n}.png COPYONLY)
endforeach()
