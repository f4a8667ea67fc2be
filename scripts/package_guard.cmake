# Read by cpack: a package is only ever made from a Release build (scripts/package.sh), never
# from the unstripped build the tests use.
if(NOT CPACK_ORLENTA_BUILD_TYPE STREQUAL "Release")
  message(FATAL_ERROR "Orlenta se empaqueta desde una compilación Release (esta es "
                      "\"${CPACK_ORLENTA_BUILD_TYPE}\"): bash scripts/package.sh")
endif()
