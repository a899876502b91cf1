# The core configures and builds alone with Qt out of reach (VELBOR_CORE_ONLY, and find_package
# refusing Qt6), and its core_without_qt prints what this build's prints.
# cmake -DSOURCE=... -DBUILD=<folder> -DGENERATOR=... -DCOMPILER=... -DBUILD_TYPE=...
#       -DSOFTWARE_EXTENDED=ON|OFF -DWERROR=ON|OFF -DREFERENCE=<core_without_qt> -P core_only_build.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DVELBOR_CORE_ONLY=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
    -DVELBOR_SOFTWARE_EXTENDED=${SOFTWARE_EXTENDED} -DVELBOR_WERROR=${WERROR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the core alone does not configure without Qt:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target core_without_qt
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the core alone does not build without Qt:\n${out}")
endif()
foreach(program ${BUILD}/tests/core_without_qt ${REFERENCE})
  execute_process(COMMAND ${program} 4242 300 num_tolvek=45
    RESULT_VARIABLE status OUTPUT_VARIABLE hash ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT hash MATCHES "^[0-9a-f]+\n$")
    message(FATAL_ERROR "${program} failed (${status}): ${err}")
  endif()
  list(APPEND hashes "${hash}")
endforeach()
list(GET hashes 0 alone)
list(GET hashes 1 reference)
if(NOT alone STREQUAL reference)
  message(FATAL_ERROR "the core alone runs another run: ${alone} against ${reference}")
endif()
string(STRIP "${alone}" alone)
message(STATUS "the core alone, built without Qt, runs the same run: ${alone}")
