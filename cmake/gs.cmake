# Small helpers shared by the folder build files.
#
# Every layer folder builds one static library from the sources it holds, so a
# new module is a new file and nothing else. Each library names exactly the
# libraries below it that it uses; nothing links a group of everything, so a
# call that runs up a layer fails to link.

file(WRITE ${CMAKE_BINARY_DIR}/gs_empty.cpp "// keeps a library valid while its folder is still empty\n")

# gs_library(name SOURCES files... [LIBS deps...])
function(gs_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${CMAKE_BINARY_DIR}/gs_empty.cpp)
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# gs_glob(var patterns...): sources of this folder matching the patterns.
function(gs_glob var)
  set(out)
  foreach(p ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${p})
    list(APPEND out ${found})
  endforeach()
  list(SORT out)
  list(REMOVE_DUPLICATES out)
  set(${var} ${out} PARENT_SCOPE)
endfunction()


# gs_add_subdirs(dir): every sub-folder of dir that has a build file.
function(gs_add_subdirs dir)
  file(GLOB subs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT subs)
  foreach(s ${subs})
    if(IS_DIRECTORY ${s} AND EXISTS ${s}/CMakeLists.txt)
      add_subdirectory(${s})
    endif()
  endforeach()
endfunction()

# gs_tests(LIBS deps... [DEPENDS targets...]): one test program per
# *_test.cpp of the current folder, each registered with CTest under
# <folder>.<name>. DEPENDS names build steps the tests need first (the fonts,
# the resource files).
function(gs_tests)
  cmake_parse_arguments(A "" "" "LIBS;DEPENDS" ${ARGN})
  find_package(GTest REQUIRED)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  list(SORT tests)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(exe ${folder}_${n})
    add_executable(${exe} ${t} ${helpers})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
    if(A_DEPENDS)
      add_dependencies(${exe} ${A_DEPENDS})
    endif()
    target_compile_definitions(${exe} PRIVATE
      GS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GS_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${folder}.${n} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${folder}.${n} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# gs_benches(LIBS deps...): one benchmark program per *.cpp of the current
# folder (Google Benchmark's own main unless the file has one).
function(gs_benches)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(s ${srcs})
    get_filename_component(n ${s} NAME_WE)
    set(exe bench_${folder}_${n})
    add_executable(${exe} ${s})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${exe} PRIVATE ${A_LIBS} benchmark::benchmark)
    target_compile_definitions(${exe} PRIVATE
      GS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# gs_fuzzers(LIBS deps...): one fuzz target per *.cpp of the current folder.
# Each file defines LLVMFuzzerTestOneInput and GsFuzzSeeds (fuzz/fuzz.h).
# In a libFuzzer build this makes fuzz_<name> and the seed writer
# fuzzseed_<name>; in an ordinary build fuzz_<name> replays the seeds through
# the entry point and runs as a test.
function(gs_fuzzers)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(s ${srcs})
    get_filename_component(n ${s} NAME_WE)
    if(GS_FUZZ)
      add_executable(fuzz_${n} ${s})
      target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(fuzz_${n} PRIVATE ${A_LIBS})
      add_executable(fuzzseed_${n} ${s} ${CMAKE_SOURCE_DIR}/fuzz/seedmain.cpp)
      target_link_libraries(fuzzseed_${n} PRIVATE ${A_LIBS})
      set_target_properties(fuzz_${n} fuzzseed_${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    else()
      add_executable(fuzz_${n} ${s} ${CMAKE_SOURCE_DIR}/fuzz/replay.cpp)
      target_link_libraries(fuzz_${n} PRIVATE ${A_LIBS})
      set_target_properties(fuzz_${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      if(GS_TESTS)
        add_test(NAME fuzz.${n} COMMAND fuzz_${n} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      endif()
    endif()
  endforeach()
endfunction()
