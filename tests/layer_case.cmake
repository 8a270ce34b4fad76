# One case of the layer test: preprocesses an include of HEADER with exactly
# the include path a layer's sources are compiled with (INCLUDES).
#   ALLOWED=1: the include must be found; ALLOWED=0: it must not be.
#   cmake -DCOMPILER=c++ -DINCLUDES="a;b" -DHEADER=results/record.h -DALLOWED=0 -DCASE=name -P layer_case.cmake
# The probe file is named by the case, not the header: cases of one header
# for several layers run at the same time under ctest -j.
set(flags "")
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
if(NOT CASE)
  string(MAKE_C_IDENTIFIER "${HEADER}" CASE)
endif()
set(probe ${CMAKE_CURRENT_BINARY_DIR}/probe_${CASE}.cpp)
if(HEADER MATCHES "/")
  file(WRITE ${probe} "#include \"${HEADER}\"\n")
else()
  file(WRITE ${probe} "#include <${HEADER}>\n")
endif()
execute_process(COMMAND ${COMPILER} -std=c++20 -E ${flags} ${probe}
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE ${probe})
if(ALLOWED)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be reachable, but:\n${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${HEADER} is reachable from a layer below it")
elseif(NOT errors MATCHES "${HEADER}: No such file")
  message(FATAL_ERROR "${HEADER} failed for another reason than the layer:\n${errors}")
endif()
