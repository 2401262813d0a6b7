# Lays the shipped application folder out beside the executable. The user's own files are
# never overwritten by a rebuild.
file(GLOB_RECURSE shipped RELATIVE "${SRC}" "${SRC}/*")
foreach(rel IN LISTS shipped)
  get_filename_component(dir "${DST}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  # the user's files, and the news page that every update replaces
  if(rel MATCHES "^(Data/(Checked|Name|UpdateServer)\\.txt|HTML/Topic\\.html)$" AND EXISTS "${DST}/${rel}")
    continue()
  endif()
  file(COPY_FILE "${SRC}/${rel}" "${DST}/${rel}" ONLY_IF_DIFFERENT)
endforeach()
foreach(sub Data HTML PDF)
  file(MAKE_DIRECTORY "${DST}/${sub}")
endforeach()
