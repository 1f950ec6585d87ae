# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the version source of the core (cmake -P, at every build, so the
# version follows new commits without a new configure run). The file is
# rewritten only when its text changes, so an unchanged version rebuilds
# nothing.
#   -DSOURCE_DIR=  the project's source directory
#   -DVERSION=     the project's version number
#   -DTEMPLATE=    src/core/Version.cpp.in
#   -DOUTPUT=      the source file to write
#
# In a git checkout the version carries a snapshot suffix that rises with
# every commit, the same one scripts/package gives the Debian package:
# 0.2.0~git20270102.1a2b3c4 (the commit's date in UTC and its short hash),
# and the build number is the count of commits. Outside a checkout the
# version is the bare number with build number 0.
set(QUILLDEX_VERSION "${VERSION}")
set(QUILLDEX_BUILD_NUMBER 0)
set(QUILLDEX_GIT_DESCRIPTION "")

function(quilldex_git out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${GIT_EXECUTABLE}" ${ARGN}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

find_package(Git QUIET)
if(GIT_FOUND)
  # Only a checkout of this project itself counts, not one it was unpacked into.
  quilldex_git(toplevel rev-parse --show-toplevel)
  if(toplevel)
    get_filename_component(toplevel "${toplevel}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
  endif()
  if(toplevel AND toplevel STREQUAL source)
    quilldex_git(day log -1 --format=%cd --date=format-local:%Y%m%d)
    quilldex_git(hash rev-parse --short=7 HEAD)
    quilldex_git(count rev-list --count HEAD)
    quilldex_git(description describe --tags --always)
    if(day AND hash)
      set(QUILLDEX_VERSION "${VERSION}~git${day}.${hash}")
      set(QUILLDEX_BUILD_NUMBER "${count}")
      # The snapshot entry scripts/package writes into debian/changelog
      # for the time of the package build does not count as a change.
      execute_process(COMMAND "${GIT_EXECUTABLE}" diff --quiet HEAD -- . ":(exclude)debian/changelog"
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE dirty ERROR_QUIET)
      if(NOT dirty EQUAL 0)
        string(APPEND description "-dirty")
      endif()
      set(QUILLDEX_GIT_DESCRIPTION "${description}")
    endif()
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
