# The version text of the programs: the project's version, plus `git describe` when the sources
# are a git checkout (so a build says which commit it is). Written to generated/KVersion.h, which
# the korvane::version interface target puts on the include path.
set(KORVANE_VERSION_TEXT ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE git_describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE git_status)
  if(git_status EQUAL 0 AND git_describe)
    set(KORVANE_VERSION_TEXT "${PROJECT_VERSION} (${git_describe})")
  endif()
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/KVersion.h.in ${CMAKE_BINARY_DIR}/generated/KVersion.h @ONLY)
add_library(korvane_version INTERFACE)
target_include_directories(korvane_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
add_library(korvane::version ALIAS korvane_version)
