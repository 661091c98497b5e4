# Fuzz targets (libFuzzer): built only with QV_BUILD_FUZZ=ON and clang, which
# then instruments every library for coverage and address checks. Never run
# by CI.
if(QV_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QV_BUILD_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Seconds a single test may run before CTest stops it as hung. The sanitizer
# builds run the same tests several times slower (the thread build most), so
# there the limit is a multiple of the one set here. The thread build's is
# ten: the long single-threaded map tests (every damaged byte of a map, a
# thousand frames along the full map's camera path) ran past five times the
# limit on a busy machine.
set(QV_TEST_TIMEOUT 120 CACHE STRING "Per-test time limit in seconds (without sanitizers)")
# Tests with a limit of their own multiply it by QV_TEST_TIMEOUT_FACTOR.
set(QV_TEST_TIMEOUT_FACTOR 1)
if(QV_SANITIZE STREQUAL "address")
  set(QV_TEST_TIMEOUT_FACTOR 3)
elseif(QV_SANITIZE STREQUAL "thread")
  set(QV_TEST_TIMEOUT_FACTOR 10)
endif()
math(EXPR QV_TEST_TIMEOUT "${QV_TEST_TIMEOUT} * ${QV_TEST_TIMEOUT_FACTOR}")

# Libraries and test programs compile their files in batches (unity
# builds): the system, test framework and shared headers are then read and
# compiled once a batch instead of once a file, which more than halves the
# compile time of a build from scratch. A file's private names (static
# functions, constants, types in an anonymous namespace) therefore share a
# translation unit with its neighbours' in the same library: give them
# distinct names, or keep a file's private part in a namespace named after
# the file. A test file whose own names (helpers in an anonymous namespace, a
# `using namespace` of a shared test helper) would clash with a neighbour's
# keeps its body in such a namespace, as in
# `namespace imgblt_test { ... }  // namespace imgblt_test`.
#
# A file that must compile alone is marked with the source property
# SKIP_UNITY_BUILD_INCLUSION, with a comment saying why. A library file with
# compile options, definitions or flags of its own (set_source_files_properties)
# always compiles alone, since a batch would build it without them; so do
# generated sources and C files.
#
# QV_UNITY_BATCH=1 (libraries) and QV_TEST_UNITY_BATCH=1 (tests) compile
# every file on its own, for clearer compiler messages or a faster rebuild
# after editing one file.
#
# The batch files are written here rather than by CMake's own UNITY_BUILD,
# which includes each file by its absolute path: these include them by their
# path below the repository root, so a clone in another folder makes the
# same batch files and reuses what the compiler cache holds for them.
set(QV_UNITY_BATCH 8 CACHE STRING "Library source files compiled together in one batch")
set(QV_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one batch")
# Libraries compiled file by file although QV_UNITY_BATCH is larger: a
# library whose files' private names still clash goes here, with a comment
# saying which, until the names are made distinct. Every library compiles in
# batches today.
set(QV_UNITY_PENDING)

# qv_unity_batches(<target> <files per batch> <file name regex> [<head>]):
# replaces the target's sources whose names match by batch files of that
# many each, written to <build folder>/<target>_batches, each opening with
# the text <head>.
function(qv_unity_batches target size pattern)
  if(size LESS_EQUAL 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(head "${ARGN}")
  set(batch "${head}")
  set(count 0)
  set(index 0)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
  foreach(src IN LISTS sources)
    get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${target_dir}")
    if(NOT src MATCHES "${pattern}")
      continue()
    endif()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    if(rel MATCHES "^\\.\\./")
      continue()  # generated, below the build folder
    endif()
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED
                     COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${src}" ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    set_source_files_properties("${src}" PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      file(CONFIGURE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${batch}" @ONLY)
      target_sources(${target} PRIVATE "${dir}/batch_${index}.cpp")
      math(EXPR index "${index} + 1")
      set(batch "${head}")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${batch}" @ONLY)
    target_sources(${target} PRIVATE "${dir}/batch_${index}.cpp")
  endif()
endfunction()

# The test programs' own files are compiled with less optimisation than the
# program: the code under test comes from the libraries, built with the
# build type's flags, and the tests' long functions of expectations take
# about twice as long to compile at -O2 as at -O1. Empty keeps the build
# type's flags for the tests too.
set(QV_TEST_OPTIMIZE "-O1" CACHE STRING
    "Optimisation flag of the test programs' own files (empty: the build type's)")

# qv_test_program(<target>): the settings every test program shares.
function(qv_test_program target)
  if(QV_TEST_OPTIMIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    # After the build type's flags on the command line, so it wins.
    target_compile_options(${target} PRIVATE ${QV_TEST_OPTIMIZE})
  endif()
  qv_unity_batches(${target} ${QV_TEST_UNITY_BATCH} "_test\\.cpp$")
endfunction()

# qv_module(NAME <lib> LABEL <ctest labels...> [DEPS <libs...>] [TEST_DEPS <libs...>]
#           [FILES <files...>])
#
# One static library per folder. Every .cpp below the calling folder is a
# source of the library except tests (*_test.cpp) and fuzz targets
# (*_fuzz.cpp). Every *_test.cpp below the folder goes into one test program,
# <lib>_test, whose tests carry the given CTest label. A folder that holds
# two libraries names each one's files (sources and tests) with FILES
# instead.
function(qv_module)
  cmake_parse_arguments(M "" "NAME" "LABEL;DEPS;TEST_DEPS;SYSTEM_LIBS;FILES" ${ARGN})
  if(M_FILES)
    list(TRANSFORM M_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE all_sources)
  else()
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  endif()
  set(lib_sources "")
  set(test_sources "")
  set(fuzz_sources "")
  foreach(src IN LISTS all_sources)
    # A sub-folder with a CMakeLists.txt of its own is a library of its own.
    get_filename_component(dir "${src}" DIRECTORY)
    set(nested FALSE)
    while(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      if(EXISTS "${dir}/CMakeLists.txt")
        set(nested TRUE)
        break()
      endif()
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
    if(nested)
      continue()
    endif()
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources "${src}")
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  if(lib_sources)
    add_library(${M_NAME} STATIC ${lib_sources})
    set(visibility PUBLIC)
    # At the end of the folder's CMakeLists.txt, once it has set its files'
    # own options, which keep those files out of the batches. g++ warns of a
    # class with a member whose type is in an anonymous namespace unless the
    # class is in the main file (in a header that would break the
    # one-definition rule); each library file of a batch is a main file of
    # its own.
    string(CONCAT head "#if defined(__GNUC__) && !defined(__clang__)\n"
                       "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n"
                       "#endif\n")
    if(M_NAME IN_LIST QV_UNITY_PENDING)
      set(batch 1)
    else()
      set(batch ${QV_UNITY_BATCH})
    endif()
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL qv_unity_batches [[${M_NAME}]] [[${batch}]] [[\\.cpp$]] [[${head}]])")
  else()
    add_library(${M_NAME} INTERFACE)
    set(visibility INTERFACE)
  endif()
  target_include_directories(${M_NAME} ${visibility} "${PROJECT_SOURCE_DIR}"
                             "${PROJECT_BINARY_DIR}/generated")
  if(M_DEPS)
    target_link_libraries(${M_NAME} ${visibility} ${M_DEPS})
  endif()
  if(M_SYSTEM_LIBS)
    target_link_libraries(${M_NAME} ${visibility} ${M_SYSTEM_LIBS})
  endif()

  # Each fuzz target is a program of its own: <file name without .cpp>.
  if(QV_BUILD_FUZZ)
    foreach(src IN LISTS fuzz_sources)
      get_filename_component(fuzz_name "${src}" NAME_WE)
      add_executable(${fuzz_name} "${src}")
      target_link_libraries(${fuzz_name} PRIVATE ${M_NAME})
      target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()

  if(QV_BUILD_TESTS AND test_sources)
    add_executable(${M_NAME}_test ${test_sources})
    qv_test_program(${M_NAME}_test)
    target_link_libraries(${M_NAME}_test PRIVATE ${M_NAME} ${M_TEST_DEPS} testmain)
    target_compile_definitions(${M_NAME}_test PRIVATE
        QV_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    # Every test of this folder carries the module's labels.
    set_property(DIRECTORY APPEND PROPERTY LABELS ${M_LABEL})
    # A hung test fails after QV_TEST_TIMEOUT seconds instead of holding CI.
    # Listing a program's tests takes well under a second, but a sanitizer
    # build's program on a busy machine can take several to start: the
    # listing gets a minute rather than CMake's five seconds, whose overrun
    # stops the whole ctest run before any test starts.
    gtest_discover_tests(${M_NAME}_test
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${M_NAME}."
        PROPERTIES TIMEOUT ${QV_TEST_TIMEOUT})
  endif()
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, so a new module
# folder needs no edit of its parent.
function(qv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# qv_shader_data(TARGET <lib> DATA <file name> NAMES <sources...> COMMENT <text>)
#
# Compiles the readable material and program sources (*.pmat, *.psh, *.vsh)
# of the calling folder with qvmatc into one generated include file under
# build/generated/<folder>, added to the sources of <lib>; rebuilt when a
# source or the compiler changes. No compiled bytes are kept in the tree.
function(qv_shader_data)
  cmake_parse_arguments(S "" "TARGET;DATA;COMMENT" "NAMES" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(dir "${PROJECT_BINARY_DIR}/generated/${folder}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.pmat"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.psh" "${CMAKE_CURRENT_SOURCE_DIR}/*.vsh")
  add_custom_command(
    OUTPUT "${dir}/${S_DATA}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND qvmatc --dir "${CMAKE_CURRENT_SOURCE_DIR}" --out "${dir}/${S_DATA}" ${S_NAMES}
    DEPENDS qvmatc ${sources}
    COMMENT "${S_COMMENT}"
    VERBATIM)
  target_sources(${S_TARGET} PRIVATE "${dir}/${S_DATA}")
endfunction()
