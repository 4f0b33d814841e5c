# Shared build rules: warnings, sanitizers, one static library per folder, one test program per folder.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

if(LUMRIX_CORE_ONLY)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui)
else()
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network)
endif()
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

set(LUMRIX_WARNINGS -Wall -Wextra -Werror)

# Backtraces and the sanitizers' reports need line tables only: full debug information made
# every build a third slower to compile (a debugger's build can ask for -DCMAKE_BUILD_TYPE=Debug).
# The sanitizer builds are made to run at -O1.
if(LUMRIX_FUZZ OR LUMRIX_SANITIZE OR LUMRIX_TSAN)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
else()
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()

if(LUMRIX_FUZZ)
  # Coverage for the fuzzers in every library; the fuzz targets add the fuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LUMRIX_SANITIZE)
  # GCC leaves float-to-int overflow out of "undefined"; typed values reach such casts.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(LUMRIX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# lumrix_library(<target> [WIDGETS] [DEPS <targets...>] [SOURCES <files...>])
# Builds every .cpp of the calling folder (not its sub-folders) into one static library.
# Qt Core and Gui are always at hand; WIDGETS marks a library that needs Qt Widgets (and
# PrintSupport, Network): it is skipped in a core-only build.
function(lumrix_library target)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_WIDGETS AND LUMRIX_CORE_ONLY)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${LUMRIX_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Qt6::Core Qt6::Gui Threads::Threads)
  if(ARG_WIDGETS)
    target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport Qt6::Network)
  endif()
endfunction()

# How long one test may run before CTest ends it, in seconds: widget tests and display-free
# ones (which include the slow comparisons against ImageMagick) apart; a sanitizer build runs
# everything several times slower. A watchdog in the test main ends a test earlier,
# naming it and the windows it left open.
set(LUMRIX_GUI_TEST_TIMEOUT 90)
set(LUMRIX_CORE_TEST_TIMEOUT 180)
if(LUMRIX_SANITIZE OR LUMRIX_TSAN)
  set(LUMRIX_TEST_TIMEOUT_FACTOR 4)
else()
  set(LUMRIX_TEST_TIMEOUT_FACTOR 1)
endif()

# lumrix_tests(<name> [GUI] [THREADS] [TIMEOUT <s>] DEPS <targets...>)
# One test program per tests/<folder>, from every *Test.cpp there. Tests without GUI join the
# core_tests target and the "core" label, which the sanitizer build runs. THREADS marks a
# display-free program whose code runs on several threads: it also joins the thread_tests
# target, and its label "core-threads" also matches "-L threads", which the ThreadSanitizer
# build runs.
function(lumrix_tests name)
  cmake_parse_arguments(ARG "GUI;THREADS" "TIMEOUT" "DEPS;SOURCES" ${ARGN})
  if(ARG_GUI AND LUMRIX_CORE_ONLY)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT ARG_TIMEOUT)
    if(ARG_GUI)
      set(ARG_TIMEOUT ${LUMRIX_GUI_TEST_TIMEOUT})
    else()
      set(ARG_TIMEOUT ${LUMRIX_CORE_TEST_TIMEOUT})
    endif()
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${LUMRIX_TEST_TIMEOUT_FACTOR}")
  # The watchdog counts from the test's start, after the program has loaded, which a busy
  # machine can make take seconds.
  math(EXPR deadline "${timeout} * 3 / 4")
  set(target test_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE ${LUMRIX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock Threads::Threads)
  if(ARG_GUI)
    target_link_libraries(${target} PRIVATE lx_testmain_gui)
    set(labels gui)
  else()
    target_link_libraries(${target} PRIVATE lx_testmain_core)
    set(labels core)
    add_dependencies(core_tests ${target})
  endif()
  if(ARG_THREADS AND NOT ARG_GUI)
    # One label that both "-L core" and "-L threads" select: the test discovery keeps one.
    set(labels core-threads)
    add_dependencies(thread_tests ${target})
  endif()
  # Every table of cases names its cases, so a test's name is its case's name and no dump of
  # the case's bytes.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One value to each property: a list in these properties loses its separators on the way
    # to the discovered tests, so the two variables go by two properties.
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
               ENVIRONMENT "LUMRIX_TEST_DEADLINE=${deadline}"
               ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()
