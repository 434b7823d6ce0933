# What `cmake --install` (and `make install PREFIX=...`) puts under the prefix, in two components
# that become the two Debian packages (cmake/OstrelPackage.cmake):
#   client: ostrel, its own libraries in a private folder found through the program's RUNPATH, the
#           freedesktop launcher, the icon in every fixed size plus the scalable one, the AppStream
#           listing, the man page and the package documents;
#   server: kavro-server, its man page, a systemd user unit and the package documents.
include(GNUInstallDirs)

# The private folder sits under the multiarch library folder where there is one: a folder right under
# lib would have the package run ldconfig for libraries it never looks at.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(OSTREL_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/ostrel)
else()
  set(OSTREL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/ostrel)
endif()
set(OSTREL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(_ostrel_libs)
foreach(lib ostrel_core ostrel_net ostrel_state ostrel_desktop ostrel_ui)
  if(TARGET ${lib})
    get_target_property(_type ${lib} TYPE)
    if(_type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
      list(APPEND _ostrel_libs ${lib})
    endif()
  endif()
endforeach()
if(_ostrel_libs)
  install(TARGETS ${_ostrel_libs} LIBRARY DESTINATION ${OSTREL_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT client)
endif()

if(TARGET ostrel)
  set_target_properties(ostrel PROPERTIES INSTALL_RPATH "$ORIGIN/../${OSTREL_PRIVATE_LIBDIR}")
  install(TARGETS ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
endif()
# The server links none of the client's libraries, so it needs no search path of its own.
if(TARGET kavro-server)
  install(TARGETS kavro-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT client)

# Screenshots for the software-centre listing: each file in data/screenshots with its caption; the
# listing names them under OSTREL_SCREENSHOT_BASE_URL, where the release publishes that folder.
set(OSTREL_SCREENSHOT_BASE_URL "https://downloads.ostrel.invalid/screenshots" CACHE STRING
    "Where the release publishes data/screenshots (https only)")
set(_screenshots
    "workspace.png|A channel open in the workspace, with the sidebar, the message list and the composer")
set(OSTREL_SCREENSHOTS_XML "")
set(_kind "default")
foreach(entry ${_screenshots})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 caption)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/data/screenshots/${file})
    message(FATAL_ERROR "the listing names data/screenshots/${file}, which is missing")
  endif()
  string(APPEND OSTREL_SCREENSHOTS_XML
         "    <screenshot type=\"${_kind}\">\n      <caption>${caption}</caption>\n"
         "      <image type=\"source\">${OSTREL_SCREENSHOT_BASE_URL}/${file}</image>\n    </screenshot>\n")
  set(_kind "extra")
endforeach()

# The release date and time come from the last commit, so a rebuild of the same tree is identical.
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cs OUTPUT_VARIABLE OSTREL_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cD OUTPUT_VARIABLE OSTREL_RELEASE_TIME
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE OSTREL_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT OSTREL_RELEASE_DATE OR NOT OSTREL_RELEASE_TIME OR NOT OSTREL_RELEASE_EPOCH)
  string(TIMESTAMP OSTREL_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP OSTREL_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP OSTREL_RELEASE_EPOCH "%s" UTC)
endif()
set(OSTREL_PACKAGE_MAINTAINER "The OSTREL team <team@ostrel.invalid>" CACHE STRING
    "Maintainer named in the packages and their change logs")

set(_gen ${CMAKE_BINARY_DIR}/desktop-data)
configure_file(${PROJECT_SOURCE_DIR}/data/app.ostrel.ostrel.metainfo.xml.in ${_gen}/app.ostrel.ostrel.metainfo.xml @ONLY)
install(FILES ${_gen}/app.ostrel.ostrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
configure_file(${PROJECT_SOURCE_DIR}/data/kavro-server.service.in ${_gen}/kavro-server.service @ONLY)
# systemd reads user units from lib/systemd/user under /usr and /usr/local, never a multiarch folder.
install(FILES ${_gen}/kavro-server.service DESTINATION lib/systemd/user COMPONENT server)

# Icons, man pages and change logs are made at build time, once their sources are built.
find_program(OSTREL_HELP2MAN help2man REQUIRED)
find_program(OSTREL_GZIP gzip REQUIRED)
set(_made)
if(TARGET Qt6::Svg)
  add_executable(ostrel_render_icon ${PROJECT_SOURCE_DIR}/cmake/tools/render_icon.cpp)
  target_link_libraries(ostrel_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  ostrel_warnings(ostrel_render_icon)
  set(_pngs)
  foreach(size ${OSTREL_ICON_SIZES})
    list(APPEND _pngs ${_gen}/icons/${size}x${size}/apps/ostrel.png)
    install(FILES ${_gen}/icons/${size}x${size}/apps/ostrel.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT client)
  endforeach()
  string(REPLACE ";" ", " _sizes "${OSTREL_ICON_SIZES}")
  add_custom_command(OUTPUT ${_pngs}
                     COMMAND ostrel_render_icon ${PROJECT_SOURCE_DIR}/data/ostrel.svg ${_gen}/icons ${OSTREL_ICON_SIZES}
                     DEPENDS ostrel_render_icon ${PROJECT_SOURCE_DIR}/data/ostrel.svg
                     COMMENT "Rendering the launcher icon at ${_sizes} px")
  list(APPEND _made ${_pngs})
endif()

# ostrel_man_page(PROGRAM COMPONENT NAME): section 1 from the program's own --help.
function(ostrel_man_page program component name)
  if(NOT TARGET ${program})
    return()
  endif()
  set(page ${_gen}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/man
                     COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen SOURCE_DATE_EPOCH=${OSTREL_RELEASE_EPOCH}
                             ${OSTREL_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                             "--name=${name}" --output=${page} $<TARGET_FILE:${program}>
                     COMMAND ${OSTREL_GZIP} -9nf ${page}
                     DEPENDS ${program}
                     COMMENT "Writing the man page of ${program}")
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  set(_made ${_made} ${page}.gz PARENT_SCOPE)
endfunction()
ostrel_man_page(ostrel client "desktop client for a Vennick team-chat workspace")
ostrel_man_page(kavro-server server "stand-in Vennick workspace server")

foreach(pair "ostrel|client" "kavro-server|server")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 OSTREL_PACKAGE)
  list(GET parts 1 component)
  configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${_gen}/doc/${OSTREL_PACKAGE}/changelog @ONLY)
  add_custom_command(OUTPUT ${_gen}/doc/${OSTREL_PACKAGE}/changelog.gz
                     COMMAND ${OSTREL_GZIP} -9nkf ${_gen}/doc/${OSTREL_PACKAGE}/changelog
                     DEPENDS ${_gen}/doc/${OSTREL_PACKAGE}/changelog)
  list(APPEND _made ${_gen}/doc/${OSTREL_PACKAGE}/changelog.gz)
  install(FILES ${_gen}/doc/${OSTREL_PACKAGE}/changelog.gz ${PROJECT_SOURCE_DIR}/data/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${OSTREL_PACKAGE} COMPONENT ${component})
endforeach()
add_custom_target(ostrel_desktop_data ALL DEPENDS ${_made})
