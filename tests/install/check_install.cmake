cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks what a desktop gets: both programs running
# from there (their private libraries found without the build tree), a launcher that
# desktop-file-validate accepts, and the scalable icon it names.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P check_install.cmake
foreach(var BUILD_DIR PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()

set(desktop "${PREFIX}/share/applications/ostrel.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/ostrel.svg")
foreach(path "${PREFIX}/bin/ostrel" "${PREFIX}/bin/kavro-server" "${desktop}" "${icon}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (scripts/install-deps installs desktop-file-utils)")
endif()
execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate complains about ${desktop}:\n${out}${err}")
endif()
file(STRINGS "${desktop}" entries)
foreach(expected "Categories=Network;Chat;InstantMessaging;" "Exec=ostrel" "Icon=ostrel")
  if(NOT expected IN_LIST entries)
    message(FATAL_ERROR "${desktop} lacks the line ${expected}")
  endif()
endforeach()
file(READ "${icon}" svg)
if(NOT svg MATCHES "<svg[^>]*viewBox=")
  message(FATAL_ERROR "${icon} is not a scalable SVG")
endif()

# The installed programs find their libraries in the prefix, never in the build tree.
find_program(READELF readelf)
if(READELF)
  foreach(binary "${PREFIX}/bin/ostrel" "${PREFIX}/bin/kavro-server")
    execute_process(COMMAND "${READELF}" -d "${binary}" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "${BUILD_DIR}")
      message(FATAL_ERROR "${binary} still looks for libraries in the build tree:\n${dynamic}")
    endif()
  endforeach()
endif()
execute_process(COMMAND "${PREFIX}/bin/ostrel" --version RESULT_VARIABLE version_rc OUTPUT_VARIABLE version_out
                ERROR_VARIABLE version_err)
execute_process(COMMAND "${PREFIX}/bin/ostrel" --server ftp://example.invalid RESULT_VARIABLE refuse_rc
                OUTPUT_VARIABLE refuse_out ERROR_VARIABLE refuse_err)
execute_process(COMMAND "${PREFIX}/bin/kavro-server" --help RESULT_VARIABLE server_rc OUTPUT_VARIABLE server_out
                ERROR_VARIABLE server_err)

if(NOT version_rc EQUAL 0 OR NOT version_out MATCHES "^OSTREL [0-9]")
  message(FATAL_ERROR "installed ostrel --version: ${version_rc}\n${version_out}${version_err}")
endif()
if(NOT refuse_rc EQUAL 2 OR NOT refuse_err MATCHES "http:// or https://")
  message(FATAL_ERROR "installed ostrel did not refuse ftp:// with exit code 2: ${refuse_rc}\n${refuse_err}")
endif()
if(NOT server_rc EQUAL 0)
  message(FATAL_ERROR "installed kavro-server --help: ${server_rc}\n${server_out}${server_err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install tree under ${PREFIX} checked")
