# tindrel_library(<name> <folder under src/> DEPS ...)
# Builds src/<folder>/*.cpp into tindrel_<name> and, when tests/<folder>/*.cpp
# exist, a test executable test_<name> registered with CTest.
function(tindrel_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/stub_${name}.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(tindrel_${name} STATIC ${srcs})
  target_include_directories(tindrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tindrel_${name} PUBLIC ${ARG_DEPS})

  if(TINDREL_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    if(tests)
      add_executable(test_${name} ${tests})
      target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_link_libraries(test_${name} PRIVATE tindrel_${name} GTest::gtest GTest::gtest_main GTest::gmock)
      if(TINDREL_SANITIZE)
        # Test sources are set-up and checks; the work they test runs in the libraries, which keep -O1 and
        # both sanitizers. Instrumenting the tests at -O1, or for undefined behaviour, cost more than half
        # the build on a small machine; AddressSanitizer still guards their memory.
        target_compile_options(test_${name} PRIVATE -O0 -fno-sanitize=undefined,float-cast-overflow)
      endif()
      add_test(NAME ${name} COMMAND test_${name})
      set_tests_properties(${name} PROPERTIES
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        ENVIRONMENT "TINDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TINDREL_ALLOW_SOFTWARE_GL=1")
    endif()
  endif()
endfunction()

# tindrel_capped_tests(<library name> <gtest filter>): test_<name>'s cases the filter picks, once
# more under each instruction-set cap below the widest (TINDREL_MAX_ISA), so every picture is
# checked on the paths an older processor runs.
function(tindrel_capped_tests name filter)
  foreach(cap avx2 sse2)
    add_test(NAME ${name}_isa_${cap} COMMAND test_${name} --gtest_filter=${filter})
    set_tests_properties(${name}_isa_${cap} PROPERTIES
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      ENVIRONMENT "TINDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TINDREL_ALLOW_SOFTWARE_GL=1;TINDREL_MAX_ISA=${cap}")
  endforeach()
endfunction()

# tindrel_benchmark(<file stem> DEPS ...): bench/<stem>.cpp into bench_<stem>.
function(tindrel_benchmark stem)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${stem} ${PROJECT_SOURCE_DIR}/bench/${stem}.cpp)
  target_link_libraries(bench_${stem} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
