# Makes the Debian package of the build tree BUILD_DIR in OUT_DIR (emptied
# first) with the tree's own CPack configuration: the same install rules and
# package settings scripts/package.sh uses, on the binaries just built.
foreach(v CPACK BUILD_DIR OUT_DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "build_deb.cmake needs -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(
  COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT_DIR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc})")
endif()
file(GLOB debs ${OUT_DIR}/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${OUT_DIR}, found: ${debs}")
endif()
# The staging tree is large and of no further use.
file(REMOVE_RECURSE ${OUT_DIR}/_CPack_Packages)
message(STATUS "package: ${debs}")
