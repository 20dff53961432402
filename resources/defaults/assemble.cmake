# Joins the fragments of a settings document, in file-name order, under the root element.
# Run as: cmake -DFRAGMENTS=<dir> -DOUTPUT=<file> -DRELEASE=<n> -DBUILD=<n> -P assemble.cmake
# (every fragment of the folder), or with -DFILES=<file;file...> for the named fragments only.
if(DEFINED FILES)
  set(fragments ${FILES})
else()
  file(GLOB fragments "${FRAGMENTS}/*.xml")
endif()
list(SORT fragments)
set(text "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Harmexa releaseVersion=\"${RELEASE}\" build=\"${BUILD}\">\n")
foreach(fragment IN LISTS fragments)
  file(READ "${fragment}" content)
  string(APPEND text "${content}")
endforeach()
string(APPEND text "</Harmexa>\n")
# Rewrite only on change, so that the resource compiler does not run again for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
