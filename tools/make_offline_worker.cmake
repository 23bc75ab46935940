# Writes the web page's service worker for one build of the site: the worker's source with
# the build's files and their SHA-256 hashes filled in, and its cache named from them and
# from the module's name (PAGE_MODULE), so a new build is a new worker and a new cache.
#
# cmake -DSITE=DIR -DFILES=index.html,page.js,... -DPAGE_MODULE=NAME
#       -DTEMPLATE=offline_worker.js.in -DOUTPUT=DIR/offline_worker.js -P make_offline_worker.cmake
foreach(variable SITE FILES PAGE_MODULE TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_offline_worker: ${variable} is not set")
  endif()
endforeach()

string(REPLACE "," ";" FILES "${FILES}")
set(listing "")
set(entries "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${SITE}/${file}")
    message(FATAL_ERROR "make_offline_worker: ${SITE}/${file} is missing")
  endif()
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND listing "${file} ${hash}\n")
  string(APPEND entries "\n  '${file}': '${hash}',")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING "${version}" 0 16 SITE_VERSION)
set(SITE_FILES "${entries}\n")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
