# What `cmake --install` (and `make install PREFIX=...`) puts under the prefix: the two programs in
# bin, the client's own libraries in a private folder found through the programs' RUNPATH, and the
# freedesktop launcher and scalable icon.
include(GNUInstallDirs)

set(OSTREL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/ostrel)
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
  install(TARGETS ${_ostrel_libs} LIBRARY DESTINATION ${OSTREL_PRIVATE_LIBDIR} NAMELINK_SKIP)
endif()

foreach(program ostrel kavro-server)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${OSTREL_PRIVATE_LIBDIR}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
