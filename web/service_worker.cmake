# Writes sw.js into the page's folder: the worker from its template, with the
# page's files and a cache name made from their contents, so that each build
# that changes a file has a name of its own.
#   cmake -DPAGE=FOLDER -DTEMPLATE=sw.js.in "-DPAGE_FILES=a;b;..." -P service_worker.cmake
set(contents)
set(FILES "'./'")
foreach(name IN LISTS PAGE_FILES)
  if(NOT EXISTS "${PAGE}/${name}")
    message(FATAL_ERROR "service worker: ${PAGE}/${name} is missing")
  endif()
  file(SHA256 "${PAGE}/${name}" hash)
  string(APPEND contents "${name} ${hash}\n")
  string(APPEND FILES ", '${name}'")
endforeach()
string(SHA256 build "${contents}")
string(SUBSTRING "${build}" 0 16 build)
set(CACHE_NAME "verdalo-${build}")
configure_file("${TEMPLATE}" "${PAGE}/sw.js" @ONLY)
