# Writes the page's service worker: cmake -DPAGE_DIR=... -DFILES=a,b,c
# [-DLIST=file] -DTEMPLATE=web/sw.js -P wasm-page-worker.cmake.  It keeps
# the files named in FILES and in LIST, a file of names one a line,
# relative to PAGE_DIR, in the order of their names.  Its version is
# computed from their bytes and the template's, so the same folder always
# gives the same sw.js and a change of any one file a new one.
string(REPLACE "," ";" FILES "${FILES}")
if(LIST)
  file(STRINGS ${LIST} listed)
  list(APPEND FILES ${listed})
endif()
list(SORT FILES)
set(list "[\n")
set(sums)
# Each file with the first 16 hexadecimal digits of its SHA-256, enough to
# tell a file of another build or one half copied.
foreach(file IN LISTS FILES)
  file(SHA256 ${PAGE_DIR}/${file} sum)
  string(SUBSTRING ${sum} 0 16 prefix)
  string(APPEND list "  ['${file}', '${prefix}'],\n")
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
string(APPEND list "]")
file(SHA256 ${TEMPLATE} sum)
string(APPEND sums "${sum}  sw.js\n")
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 PAGE_VERSION)
set(PAGE_FILES "${list}")
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
