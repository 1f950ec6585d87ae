# Writes the version source of the core (cmake -P, at every build, so the
# git description follows new commits without a new configure run). The file
# is rewritten only when its text changes, so an unchanged version rebuilds
# nothing.
#   -DSOURCE_DIR=  the project's source directory
#   -DVERSION=     the project's version number
#   -DTEMPLATE=    src/core/Version.cpp.in
#   -DOUTPUT=      the source file to write
set(QUILLDEX_VERSION "${VERSION}")
set(QUILLDEX_GIT_DESCRIPTION "")
find_package(Git QUIET)
if(GIT_FOUND)
  # Only a checkout of this project itself counts, not one it was unpacked into.
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status
    OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    get_filename_component(toplevel "${toplevel}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
    if(toplevel STREQUAL source)
      execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --always --dirty
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status
        OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0)
        set(QUILLDEX_GIT_DESCRIPTION "${description}")
      endif()
    endif()
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
