# Helpers that give every library, test binary and benchmark the same settings.

set(QD_WARNINGS -Wall -Wextra)

# Run-time settings of the sanitizer builds, in the environment of the tests CTest runs directly
# (the fuzz replays; the GoogleTest binaries build the same settings in and hand them on to the
# programs they start); a build without sanitizers ignores them. Leaks of the system libraries
# below Qt are not ours to mend: the leak checker skips them (see the file) and reports every other
# leak. Undefined behaviour ends the test with its stack. ThreadSanitizer's file lists races wholly
# inside other libraries; its library settings are built in (foundation/ThreadSanitizerSettings.h).
set(QD_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")

# qd_build_step_tool(TARGET)
# A program that the build runs to make resources is a step of the build, not part of the system: a
# sanitizer build leaves it uninstrumented, so that the build neither fails on what a sanitizer
# reports of the libraries below it (Qt's thread pool, for one) nor depends on the sanitizers'
# run-time settings of the environment.
function(qd_build_step_tool target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()

# Qt headers that nearly every translation unit of a library pulls in. They are precompiled once for
# all libraries and once (with GoogleTest) for all test binaries, not once per target: each image is
# some 170 MB. A target reuses the image of an object library that is built with the settings
# every user shares and no more; GCC ignores an image (-Winvalid-pch warns) whose macros the system
# headers test differently or whose position-independence differs, clang refuses one that defines
# a macro its user does not. A target whose packages define feature macros of the C library
# (_XOPEN_SOURCE, _REENTRANT) changes what the system headers declare: it keeps an image of its
# own (OWN_PCH).
set(QD_PCH_QT_CORE <QString> <QByteArray> <QList> <QObject> <QFile> <QDir> <QFileInfo>)

# qd_shared_pch(DONOR HEADERS ... DEPS ...)
# The object library DONOR that holds a shared precompiled header; made at its first use.
function(qd_shared_pch donor)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  if(TARGET ${donor})
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/${donor}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header that other targets reuse.\n")
  add_library(${donor} OBJECT ${source})
  target_compile_options(${donor} PRIVATE ${QD_WARNINGS})
  target_link_libraries(${donor} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${donor} PRIVATE ${ARG_HEADERS})
endfunction()

# qd_use_pch(TARGET DONOR OWN_PCH HEADERS ... DEPS ...)
function(qd_use_pch target donor own)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  if(own)
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  else()
    qd_shared_pch(${donor} HEADERS ${ARG_HEADERS} DEPS ${ARG_DEPS})
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# qd_add_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [NO_PCH|OWN_PCH] [FOLDERS ...]
#                [WITHOUT ...])
# FOLDERS: further folders (absolute paths) whose files belong to the library besides its own.
# WITHOUT: targets the library must not reach through any chain of links (the layering check).
function(qd_add_library name)
  cmake_parse_arguments(ARG "NO_PCH;OWN_PCH" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;FOLDERS;WITHOUT" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${QD_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(NOT ARG_NO_PCH)
    qd_use_pch(${name} qd_pch_libraries "${ARG_OWN_PCH}" HEADERS ${QD_PCH_QT_CORE} DEPS Qt6::Core)
  endif()
  # For the layering map: the library's folder (its place in the order) and its further folders;
  # its files are those below them (and not below a deeper library's folder).
  set_property(GLOBAL APPEND PROPERTY QD_LIBRARIES ${name})
  set_target_properties(${name} PROPERTIES QD_FOLDER "${CMAKE_CURRENT_SOURCE_DIR};${ARG_FOLDERS}"
    QD_WITHOUT "${ARG_WITHOUT}")
endfunction()

# qd_layer_links(OUT_ENTRIES OUT_PACKAGES LINK...)
# The link entries as the layer map gives them: a target as its name; a generator expression
# ($<BUILD_INTERFACE:x>, $<$<CONFIG:Debug>:x>) whole, without blanks and with ";" inside it
# written ",", when a word of it names a target (which build it links in is the expression's
# business; the check counts it in every one). $<LINK_ONLY:x> is x. OUT_PACKAGES: the targets
# not of ours among them, whose own links the map lists in turn.
function(qd_layer_links out_entries out_packages)
  get_property(libraries GLOBAL PROPERTY QD_LIBRARIES)
  set(entries)
  set(packages)
  set(pending "")
  foreach(dep ${ARGN})
    # A list splits an expression at its own ";": the pieces are joined until it closes.
    if(NOT pending STREQUAL "")
      string(APPEND pending ",${dep}")
      set(dep "${pending}")
    endif()
    string(REGEX MATCHALL "\\$<" opened "${dep}")
    string(REGEX MATCHALL ">" closed "${dep}")
    list(LENGTH opened opened)
    list(LENGTH closed closed)
    if(opened GREATER closed)
      set(pending "${dep}")
      continue()
    endif()
    set(pending "")
    string(REGEX REPLACE "^\\$<LINK_ONLY:([^$<>]+)>$" "\\1" dep "${dep}")
    if(dep IN_LIST libraries)
      list(APPEND entries ${dep})
    elseif(dep MATCHES "\\$<")
      string(REGEX REPLACE "[ \t\r\n]" "" dep "${dep}")
      # Words between the expression's marks; "::" belongs to a package target's name.
      string(REGEX MATCHALL "[^$<>:,;]+(::[^$<>:,;]+)*" words "${dep}")
      set(named FALSE)
      foreach(word ${words})
        if(word IN_LIST libraries)
          set(named TRUE)
        elseif(TARGET "${word}")
          set(named TRUE)
          list(APPEND packages ${word})
        endif()
      endforeach()
      if(named)
        list(APPEND entries "${dep}")
      endif()
    elseif(TARGET "${dep}")
      list(APPEND entries ${dep})
      list(APPEND packages ${dep})
    endif()
  endforeach()
  set(${out_entries} "${entries}" PARENT_SCOPE)
  set(${out_packages} "${packages}" PARENT_SCOPE)
endfunction()

# qd_write_layer_map(FILE)
# Writes one line per library of ours: its name, its folders relative to the source root (joined
# by commas, its own first) and the targets it links directly (public or private), ours and the
# packages', also through generator expressions (see qd_layer_links). Then one line per package
# target reached, with folder "-" and the targets it links in turn, and a line
# "without LIBRARY TARGET..." per library with a WITHOUT list.
# scripts/check-layering.py reads it and fails on an include of a library that the including
# library does not link, and on a library that reaches a target it must be without.
function(qd_write_layer_map file)
  get_property(libraries GLOBAL PROPERTY QD_LIBRARIES)
  set(text "# library folder linked-targets... (written by CMake; read by scripts/check-layering.py)\n")
  set(packages)
  foreach(library ${libraries})
    get_target_property(folders ${library} QD_FOLDER)
    set(relative)
    foreach(folder ${folders})
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
      list(APPEND relative ${folder})
    endforeach()
    list(JOIN relative "," relative)
    get_target_property(linked ${library} LINK_LIBRARIES)
    set(line "${library} ${relative}")
    if(linked)
      qd_layer_links(entries reached ${linked})
      foreach(entry ${entries})
        string(APPEND line " ${entry}")
      endforeach()
      list(APPEND packages ${reached})
    endif()
    string(APPEND text "${line}\n")
  endforeach()
  # The packages' targets and what they link (a static library's private links included).
  set(written)
  while(packages)
    list(POP_FRONT packages package)
    if(package IN_LIST written)
      continue()
    endif()
    list(APPEND written ${package})
    set(line "${package} -")
    get_target_property(interface ${package} INTERFACE_LINK_LIBRARIES)
    if(interface)
      qd_layer_links(entries reached ${interface})
      foreach(entry ${entries})
        string(APPEND line " ${entry}")
      endforeach()
      list(APPEND packages ${reached})
    endif()
    string(APPEND text "${line}\n")
  endwhile()
  foreach(library ${libraries})
    get_target_property(without ${library} QD_WITHOUT)
    if(without)
      list(JOIN without " " without)
      string(APPEND text "without ${library} ${without}\n")
    endif()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# qd_add_test(FOLDER SOURCES ... DEPS ... [GUI|WIDGETS] [OWN_PCH] [SERIAL_FILTER pattern])
# One GoogleTest binary per library, named test_<folder>, discovered by CTest.
# GUI: the shared main creates a QGuiApplication (offscreen) instead of a QCoreApplication.
# SERIAL_FILTER: a gtest filter of tests that run one at a time (they start audio servers and
# pace themselves by the clock), while the rest of the binary runs in parallel.
function(qd_add_test folder)
  cmake_parse_arguments(ARG "GUI;WIDGETS;OWN_PCH" "SERIAL_FILTER" "SOURCES;DEPS" ${ARGN})
  set(name test_${folder})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Core Threads::Threads)
  if(ARG_WIDGETS)
    target_compile_definitions(${name} PRIVATE QD_TEST_APP_WIDGETS=1)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  elseif(ARG_GUI)
    target_compile_definitions(${name} PRIVATE QD_TEST_APP_GUI=1)
    target_link_libraries(${name} PRIVATE Qt6::Gui)
  endif()
  # QD_TEST_SOURCE_DIR: the tests' own folder, absolute; __FILE__ is not (ccache's base folder
  # makes it relative to the build).
  target_compile_definitions(${name} PRIVATE QD_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QD_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    QD_TEST_LSAN_OPTIONS="suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    QD_TEST_TSAN_OPTIONS="suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  qd_use_pch(${name} qd_pch_tests "${ARG_OWN_PCH}" HEADERS <gtest/gtest.h> ${QD_PCH_QT_CORE}
    DEPS GTest::gtest Qt6::Core Threads::Threads)
  # Only one variable: gtest_discover_tests hands each element of its PROPERTIES on as an argument
  # of its own, so a list here would give ENVIRONMENT its first element alone. The sanitizer
  # settings are built into the test binaries instead (tests/common/TestMain.cpp).
  set(env "QT_QPA_PLATFORM=offscreen")
  if(ARG_SERIAL_FILTER)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SERIAL_FILTER}"
      PROPERTIES ENVIRONMENT "${env}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL_FILTER}"
      PROPERTIES ENVIRONMENT "${env}" RESOURCE_LOCK qd_serial_${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# qd_add_bench(NAME SOURCES ... DEPS ...)
function(qd_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(bench_${name} PRIVATE ${QD_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qd_add_fuzz(NAME SOURCE file DEPS ...)
# The entry point LLVMFuzzerTestOneInput in SOURCE is built two ways:
#  - with QD_FUZZ on (clang): fuzz_<name>, a libFuzzer binary (scripts/fuzz.sh);
#  - always, when tests are built: fuzz_replay_<name>, which replays fuzz/corpus/<name>/ as a test.
function(qd_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  if(QD_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
  if(QD_BUILD_TESTS)
    add_executable(fuzz_replay_${name} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_include_directories(fuzz_replay_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(fuzz_replay_${name} PRIVATE ${QD_WARNINGS})
    target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_DEPS})
    add_test(NAME fuzz_replay.${name}
             COMMAND fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=offscreen;${QD_SANITIZER_ENV}")
  endif()
endfunction()
