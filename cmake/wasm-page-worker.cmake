# Writes the page's service worker: cmake -DPAGE_DIR=... -DFILES=a,b,c
# -DTEMPLATE=web/sw.js -P wasm-page-worker.cmake.  Its version is computed
# from the bytes of the files it keeps (named relative to PAGE_DIR) and of
# the template, so the same folder always gives the same sw.js and a change
# of any one file a new one.
string(REPLACE "," ";" FILES "${FILES}")
set(list "[\n")
set(sums)
foreach(file IN LISTS FILES)
  file(SHA256 ${PAGE_DIR}/${file} sum)
  string(APPEND list "  ['${file}', '${sum}'],\n")
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
string(APPEND list "]")
file(SHA256 ${TEMPLATE} sum)
string(APPEND sums "${sum}  sw.js\n")
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 PAGE_VERSION)
set(PAGE_FILES "${list}")
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
