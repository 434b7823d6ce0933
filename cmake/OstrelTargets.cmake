# Shared helpers for the project's targets: warnings on our own code, one way to declare a
# library from its folder, and one way to register a test executable with ctest.

function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# ostrel_strict(TARGET): Qt's strictness on the client's own code: no implicit conversion from
# 8-bit strings or to URLs, and string concatenation through QStringBuilder.
function(ostrel_strict target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

# ostrel_library(NAME DIR LIBS...): a library of every .cpp/.h below DIR.
function(ostrel_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB_RECURSE cpp_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT cpp_sources)
    # A layer whose folder is still empty: nothing to compile yet, but its dependents link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  # Shared: a change inside one layer relinks that layer alone, not every program and test above it.
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC ${ARGN})
  # A layer's calls to its own functions are bound when it is linked, not looked up by name each
  # time the program starts.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  ostrel_warnings(${name})
  ostrel_strict(${name})
  ostrel_precompile(${name} ${name})
  ostrel_unity(${name})
endfunction()

# ostrel_unity(TARGET): compiles TARGET's sources in batches of a few files, so each batch reads the
# shared headers and instantiates the shared templates once: a layer builds in about a third of the
# CPU time. Batches are small enough that editing one file recompiles a few seconds' worth of code.
# GCC treats the batched files as headers and warns about file-local types inside other types,
# which is harmless in a source file, hence the one warning turned off.
function(ostrel_unity target)
  if(OSTREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# ostrel_precompile(TARGET SET): precompiles cmake/pch/SET.h for TARGET's sources. Each layer has
# its own set; the test executables share one (see tests/CMakeLists.txt).
function(ostrel_precompile target set)
  if(OSTREL_PCH AND EXISTS ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
  endif()
endfunction()

# ostrel_test_flags(TARGET): test code is optimised lightly: it runs once per suite and mostly
# waits on sockets, so -O1 compiles a third faster than -O2 at no cost to the run. Every test target
# takes the same flags, so all of them can share one precompiled header.
function(ostrel_test_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# ostrel_tests(DIR LIBS...): every tst_*.cpp in DIR becomes one test executable named after the
# file, linked to LIBS, run headless by ctest.
function(ostrel_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    ostrel_warnings(${name})
    ostrel_test_flags(${name})
    if(OSTREL_PCH AND TARGET ostrel_test_pch)
      target_precompile_headers(${name} REUSE_FROM ostrel_test_pch)
      # The file moc writes for a test holds nothing (the test's class is moc'ed into its own
      # source), and loading the shared header for it would cost seconds per test.
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                  TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # The test main sets the offscreen platform and turns the proxy off itself.
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
