# Lists a QtTest executable's test functions into a file, one a line, for ctest to
# register each on its own (run at build time, after the executable is linked).
#   cmake -DEXE=... -DOUT=... -DRUNTIME=... -P functions.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_RUNTIME_DIR} ${RUNTIME})
file(MAKE_DIRECTORY ${RUNTIME})
execute_process(COMMAND ${EXE} -functions OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} -functions failed (${rc})")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${out}")
list(TRANSFORM functions REPLACE "\\(\\)$" "")
list(JOIN functions "\n" text)
file(WRITE ${OUT}.new "${text}\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
