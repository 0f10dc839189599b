# A build that takes its pictures and sounds from another build's resource
# folder still keeps a folder of its own: the pictures and sounds are linked
# into it (hard links, copies where the file system has none), and the JSON
# defaults are this tree's own copies. So a worktree with another level table
# never writes its table into the folder it borrows from.
function(fq_borrow_resources from to)
  file(REAL_PATH "${from}" from_real)
  file(MAKE_DIRECTORY "${to}")
  file(REAL_PATH "${to}" to_real)
  if(from_real STREQUAL to_real)
    return()
  endif()
  file(GLOB borrowed LIST_DIRECTORIES false "${from_real}/*")
  foreach(f IN LISTS borrowed)
    get_filename_component(name "${f}" NAME)
    if(NOT name MATCHES "\\.json$")
      file(REMOVE "${to}/${name}")
      file(CREATE_LINK "${f}" "${to}/${name}" COPY_ON_ERROR)
    endif()
  endforeach()
endfunction()
