# Writes the GResource description of the built web UI. The bundler hashes file names, so the
# list is made at build time from what is in DIST.
#   cmake -DDIST=<web/dist> -DOUT=<file.gresource.xml> -P web_resources.cmake
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/tamrisk/orlenta/web\">\n")
foreach(f ${files})
  string(APPEND xml "    <file compressed=\"true\">${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${OUT}" "${xml}")
