# Shared build settings: compiler flags, sanitizers, ccache, the wxWidgets and
# library targets, and the helpers that give every area the same shape
# (a library from src/, one test executable from tests/).

find_program(SCREENMILL_CCACHE ccache)
if(SCREENMILL_CCACHE)
    # Precompiled headers are only cacheable with these sloppiness settings. Objects are not
    # shared between checkouts: a precompiled header records its headers' times, and one made
    # in another checkout (or cached under other paths) lets a header of this one be read twice.
    set(CMAKE_CXX_COMPILER_LAUNCHER env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${SCREENMILL_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${SCREENMILL_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

# Sanitized programs and libraries with their debug information are large: LLVM's linker links
# them in a third of the time the default one takes.
find_program(SCREENMILL_LLD ld.lld)
if(SCREENMILL_LLD)
    add_link_options(-fuse-ld=lld)
    # Relative relocations packed into bitmaps (DT_RELR) rather than 24 bytes each: every check
    # of the undefined-behaviour sanitizer keeps a record of pointers in the data, so that
    # otherwise a third of a sanitized program or library is relocations. The C library applies
    # packed relocations only to an object that names its version GLIBC_ABI_DT_RELR, which this
    # release of LLVM's linker does not add: a small object of ours, linked into every program
    # and shared library, names it. Used when a program so linked starts on this machine.
    set(screenmill_relr_dir ${PROJECT_BINARY_DIR}/CMakeFiles/screenmill_relr)
    set(screenmill_relr_object ${screenmill_relr_dir}/relr_version.o)
    if(NOT EXISTS ${screenmill_relr_object})
        file(WRITE ${screenmill_relr_dir}/relr_version.c
            "extern const char GLIBC_ABI_DT_RELR;\n"
            "__attribute__((used)) static const void* const relr_version = &GLIBC_ABI_DT_RELR;\n")
        file(WRITE ${screenmill_relr_dir}/relr_probe.c
            "static const char* const text = \"relr\";\n"
            "int main(void) { return text[0] != 'r'; }\n")
        execute_process(COMMAND ${CMAKE_C_COMPILER} -fPIC -c relr_version.c -o relr_version.o
                        WORKING_DIRECTORY ${screenmill_relr_dir}
                        RESULT_VARIABLE screenmill_relr_compiled OUTPUT_QUIET ERROR_QUIET)
        unset(SCREENMILL_RELR CACHE)
    endif()
    if(NOT DEFINED SCREENMILL_RELR)
        set(SCREENMILL_RELR OFF)
        if(EXISTS ${screenmill_relr_object})
            try_run(relr_ran relr_built ${screenmill_relr_dir}/probe ${screenmill_relr_dir}/relr_probe.c
                    LINK_OPTIONS -fuse-ld=lld -Wl,--pack-dyn-relocs=relr ${screenmill_relr_object})
            if(relr_built AND relr_ran EQUAL 0)
                set(SCREENMILL_RELR ON)
            endif()
        endif()
        set(SCREENMILL_RELR ${SCREENMILL_RELR} CACHE INTERNAL "Links pack relative relocations")
    endif()
    if(SCREENMILL_RELR)
        add_link_options(-Wl,--pack-dyn-relocs=relr ${screenmill_relr_object})
    endif()
endif()

# The sanitizers' run-times are linked into the programs alone: a shared library or plug-in
# takes them from the program that loads it. A library that named them among its own needs
# would have the loader finalize them after the libraries, so that the leak check at exit would
# run after the toolkit's static clean-up and report what the toolkit's start-up allocated in
# every process that exits without shutting the toolkit down (a death test's child).
set(screenmill_program_link "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")

option(SCREENMILL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Undefined behaviour traps where it happens instead of calling the runtime with a static record
# of each check: those records, relocated at every load, made the shared libraries' data some
# 600 MB of private memory in every test process, and sixteen tests at once ran the machine out
# of memory. A trap stops the test with an illegal instruction, which the address sanitizer
# reports with its stack (handle_sigill in testsupport_sanitizers.cpp).
if(SCREENMILL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fsanitize-undefined-trap-on-error
                        -fno-omit-frame-pointer)
    add_link_options($<${screenmill_program_link}:-fsanitize=address,undefined>)
endif()

# Coverage for libFuzzer in every library; the harnesses of fuzz/ link the fuzzer itself.
option(SCREENMILL_FUZZ "Build the libFuzzer harnesses of fuzz/ (clang only)" OFF)
if(SCREENMILL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "SCREENMILL_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    # Line tables are all a fuzzer's report needs, and far cheaper to build than full debug
    # information.
    add_compile_options(-fsanitize=fuzzer-no-link -O1 -gline-tables-only)
endif()

# A tree of its own (make tsan): ThreadSanitizer cannot share a process with AddressSanitizer.
option(SCREENMILL_TSAN "Build with ThreadSanitizer and register only the tests of the threaded modules" OFF)
if(SCREENMILL_TSAN)
    if(SCREENMILL_SANITIZE)
        message(FATAL_ERROR "SCREENMILL_TSAN and SCREENMILL_SANITIZE need separate build trees")
    endif()
    # Line tables are all a race report needs (see the fuzz tree).
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
    add_link_options($<${screenmill_program_link}:-fsanitize=thread>)
    # What `make tsan` builds: the test programs it runs, not the applications, the plug-in or
    # the window tests, which this tree never runs.
    if(BUILD_TESTING)
        add_custom_target(screenmill_tsan_tests)
    endif()
endif()

# The trees that run tests build every area library as a shared library, loaded by the test
# programs from the build tree (their run path): a test program holds only its own tests, and a
# change to a library links that library again, not every program above it, which loads the new
# one when it starts. The release tree and the fuzz tree link static libraries.
if(BUILD_TESTING AND NOT SCREENMILL_FUZZ)
    set(SCREENMILL_LIBRARY_TYPE SHARED)
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
    set(SCREENMILL_LIBRARY_TYPE STATIC)
endif()

# screenmill_area_library_properties(<target>)
# What every area library of SCREENMILL_LIBRARY_TYPE gets: a shared one defines no export macro
# of its own, so its sources compile exactly as a static one's and reuse the same precompiled
# headers.
function(screenmill_area_library_properties target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    endif()
endfunction()

# Debug information is compressed (zlib) where it is compiled and where it is linked: its
# sections shrink about fourfold, which takes a sixth off the test tree, and the tools that read
# it (the sanitizers' symbolizer, gdb, addr2line) read it compressed. The test tree keeps it
# whole; the ThreadSanitizer and fuzz trees make line tables only.
add_compile_options(-gz)
add_link_options(-Wl,--compress-debug-sections=zlib)
# GCC keeps a name used once in the debug entry that names it rather than in the string table
# the linker merges: each such reference would otherwise be a 24-byte relocation in the object,
# which no compression shrinks (a twelfth of a library's objects, for a fortieth more in the
# linked library).
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-merge-debug-strings>)

# Links wait in a pool of their own, one link for every 4 GB of the machine's memory and at
# least two: a clean build reaches the links of every test program at about the same time, and
# each takes up to a few gigabytes. Compiles keep every core.
cmake_host_system_information(RESULT screenmill_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR screenmill_link_jobs "${screenmill_memory_mb} / 4096")
if(screenmill_link_jobs LESS 2)
    set(screenmill_link_jobs 2)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS screenmill_link=${screenmill_link_jobs})
set(CMAKE_JOB_POOL_LINK screenmill_link)

# The tests of the threaded modules, as a GoogleTest filter: the only tests the ThreadSanitizer
# tree registers. Signals and posted calls, guarded and counted objects, threads, the
# asynchronous service, processes, timers, logging, device arrival, the registry store, the
# crash layer's guarded reads, the storage engine's concurrent reads and streams, and the
# evaluation of maths channels on many threads with its per-thread contexts, and the designer's
# open-file socket with its one worker, and the setup conversion task's worker.
set(SCREENMILL_TSAN_TESTS
    "Signal*:Slot*:PostSignal*:RoutedPostSignal*:MessageDelegate*:PostedCalls*:TestEventLoop*"
    ":GuardWords*:EBadGuardedPtr*:RCObject*:RCPtr*:RefCountedGuarded*"
    ":*Thread*:AsyncService*:Process*:Timer*"
    ":Logger*:Logging*:FileLoggerPolicy*"
    ":DeviceNotifier*:Registry*"
    ":CrashReporter*:GuardedRead*:MappedMemoryError*"
    ":Ob5*Thread*:Ob5*Streamed*"
    ":MathChannelEvaluation*:MathChannelTls*"
    ":OpenFileServer*:SetupConversionTask*")
string(JOIN "" SCREENMILL_TSAN_TESTS ${SCREENMILL_TSAN_TESTS})

# screenmill_tsan_sources(<list variable>)
# The ThreadSanitizer tree runs only the tests the filter above picks, so of a test program's
# sources it compiles only those that define such a test, and every source that defines none
# (fixtures, fakes, the programs' own helpers): most test sources, the costliest files of the
# build, are never compiled there. A source whose tests cannot be read line by line (a test
# macro split over lines, parameterised and typed tests, whose full names take prefixes) is kept.
function(screenmill_tsan_sources files)
    set(patterns)
    string(REPLACE ":" ";" globs "${SCREENMILL_TSAN_TESTS}")
    foreach(glob IN LISTS globs)
        string(REGEX REPLACE "([][.+^$(){}|\\])" "\\\\\\1" pattern "${glob}")
        string(REPLACE "*" ".*" pattern "${pattern}")
        string(REPLACE "?" "." pattern "${pattern}")
        list(APPEND patterns "^${pattern}$")
    endforeach()
    set(kept)
    foreach(file IN LISTS ${files})
        file(STRINGS ${file} lines REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
        set(keep TRUE)
        foreach(line IN LISTS lines)
            set(keep FALSE)
            if(NOT line MATCHES "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)[ \t]*\\)")
                set(keep TRUE)
                break()
            endif()
            set(name "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
            foreach(pattern IN LISTS patterns)
                if(name MATCHES "${pattern}")
                    set(keep TRUE)
                    break()
                endif()
            endforeach()
            if(keep)
                break()
            endif()
        endforeach()
        if(keep)
            list(APPEND kept ${file})
        endif()
    endforeach()
    set(${files} ${kept} PARENT_SCOPE)
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# The toolkit's base library alone (strings, conversions, no windows): what kelm's headers need
# and all that the host program's build of kelm links. wx-config marks such builds with
# wxUSE_GUI=0; that mark is left to the base-only libraries themselves, since the headers'
# users include the designer, whose builds use the GUI.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
set(screenmill_wx_base_definitions ${wxWidgets_DEFINITIONS})
list(REMOVE_ITEM screenmill_wx_base_definitions wxUSE_GUI=0)
add_library(screenmill_wx_base INTERFACE)
target_include_directories(screenmill_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(screenmill_wx_base INTERFACE ${screenmill_wx_base_definitions}
    wxNO_UNSAFE_WXSTRING_CONV)
target_compile_options(screenmill_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(screenmill_wx_base INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui core base)
add_library(screenmill_wx INTERFACE)
target_include_directories(screenmill_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(screenmill_wx INTERFACE ${wxWidgets_DEFINITIONS}
    # wxString must not silently turn into a narrow pointer in the locale's encoding:
    # narrow text always goes through our explicit code-page conversions.
    wxNO_UNSAFE_WXSTRING_CONV)
target_compile_options(screenmill_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(screenmill_wx INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

find_package(PkgConfig REQUIRED)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)

# Anti-Grain Geometry, its FreeType font engine and FreeType, looked up once for the designer's
# libraries and the display plug-in alike. Debian ships AGG static only; its _pic builds link
# into position-independent executables and into the plug-in's shared object. AGG's headers
# warn under C++20, so its include folder is a system one (as for every imported target).
find_library(AGG_LIBRARY NAMES agg_pic agg REQUIRED)
find_library(AGG_FONT_FREETYPE_LIBRARY NAMES aggfontfreetype_pic aggfontfreetype REQUIRED)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET GLOBAL freetype2)
add_library(agg::agg STATIC IMPORTED GLOBAL)
set_target_properties(agg::agg PROPERTIES
    IMPORTED_LOCATION ${AGG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES /usr/include/agg2)
add_library(agg::fontfreetype STATIC IMPORTED GLOBAL)
set_target_properties(agg::fontfreetype PROPERTIES
    IMPORTED_LOCATION ${AGG_FONT_FREETYPE_LIBRARY}
    INTERFACE_LINK_LIBRARIES "agg::agg;PkgConfig::FREETYPE2")

# The toolkit's headers, precompiled once by this target and reused by every target that uses
# the toolkit (screenmill_toolkit_pch). The compiler refuses a precompiled header built with
# other code-generation options, and says so (-Winvalid-pch): its users therefore compile as
# position-independent code like this static library, executables included (-fPIC instead of
# -fPIE; they still link as position-independent executables).
add_library(screenmill_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/screenmill_pch.cpp)
target_link_libraries(screenmill_pch PRIVATE screenmill_wx)
target_precompile_headers(screenmill_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/screenmill_pch.h)

function(screenmill_toolkit_pch target)
    target_precompile_headers(${target} REUSE_FROM screenmill_pch)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE -fPIC)
    endif()
endfunction()

# screenmill_folder_filter(<list variable> <root> <FOLDERS> <EXCLUDE>)
# Keeps the files of the list that lie under one of the FOLDERS of root (every file when none
# is named), and drops those under one of the EXCLUDE folders.
function(screenmill_folder_filter files root folders excluded)
    set(kept)
    foreach(file IN LISTS ${files})
        file(RELATIVE_PATH relative ${root} ${file})
        string(REGEX MATCH "^[^/]+/" top "${relative}")
        string(REGEX REPLACE "/$" "" top "${top}")
        if(folders AND NOT top IN_LIST folders)
            continue()
        endif()
        if(excluded AND top IN_LIST excluded)
            continue()
        endif()
        list(APPEND kept ${file})
    endforeach()
    set(${files} ${kept} PARENT_SCOPE)
endfunction()

# screenmill_library(<target> [TOOLKIT] [STATIC] [FOLDERS <folders>...] [EXCLUDE <folders>...]
#                    [DEPS <targets>...])
# A library of every .cpp under src/, with src/ as its public include folder: shared in the
# trees that run tests, static in the others (SCREENMILL_LIBRARY_TYPE). TOOLKIT: its sources
# use the toolkit, and get its precompiled headers. STATIC: static in every tree, for a library
# that goes whole into one shared object of its own. FOLDERS: only the sources under these
# folders of src/; EXCLUDE: none under these.
function(screenmill_library name)
    cmake_parse_arguments(ARG "TOOLKIT;STATIC" "" "FOLDERS;EXCLUDE;DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    screenmill_folder_filter(srcs ${CMAKE_CURRENT_SOURCE_DIR}/src "${ARG_FOLDERS}" "${ARG_EXCLUDE}")
    set(type ${SCREENMILL_LIBRARY_TYPE})
    if(ARG_STATIC)
        set(type STATIC)
    endif()
    add_library(${name} ${type} ${srcs})
    screenmill_area_library_properties(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(ARG_TOOLKIT)
        screenmill_toolkit_pch(${name})
    endif()
endfunction()

# screenmill_test_fixtures(<area> [SOURCES <files>...] DEPS <targets>...)
# The fixtures of an area's tests that benchmarks and fuzz harnesses build on too, as the target
# <area>_testfixtures: the area's tests/ folder as its include folder (a fixture is named as the
# tests name it) and the fixture sources named, relative to tests/. Defined in every tree,
# whatever is configured, so that nothing outside the tests depends on an include path that only
# the test tree sets. The area's own test program compiles those sources itself.
function(screenmill_test_fixtures area)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(target ${area}_testfixtures)
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/)
        add_library(${target} STATIC EXCLUDE_FROM_ALL ${ARG_SOURCES})
        target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# screenmill_tests(<area> [TOOLKIT | GUI] [FOLDERS <folders>...] [EXCLUDE <folders>...]
#                  DEPS <targets>... [PCH <headers>...])
# One GoogleTest executable <area>_tests of every .cpp under tests/, registered with CTest;
# FOLDERS and EXCLUDE choose folders of tests/ as for screenmill_library.
# The shared test main points HOME, XDG_* and TMPDIR at a private temporary folder. TOOLKIT:
# the tests use the toolkit and kelm, and get the toolkit part of the test support (the
# toolkit started with one event loop for the whole run) and the toolkit's and the test
# framework's precompiled headers (with PCH: those and the headers named, included as written,
# precompiled for this program alone); without it they get only the toolkit-free part.
# GUI: as TOOLKIT, but with the GUI part of the test support instead (a test application of
# the widget toolkit on the display, kelm_gui, screenshots); the two parts cannot share a
# process. A GUI test program's suites
# each run on an X display of their own (scripts/own-display starts Xvfb for it).
function(screenmill_tests area)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(ARG "TOOLKIT;GUI" "" "FOLDERS;EXCLUDE;DEPS;PCH" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    screenmill_folder_filter(srcs ${CMAKE_CURRENT_SOURCE_DIR}/tests "${ARG_FOLDERS}" "${ARG_EXCLUDE}")
    if(SCREENMILL_TSAN AND NOT ARG_GUI)
        screenmill_tsan_sources(srcs)
    endif()
    set(exe ${area}_tests)
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} screenmill_testsupport)
    # Tests name the folder of a shared fixture as sources name theirs (tests/ is the root).
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    if(ARG_GUI)
        target_link_libraries(${exe} PRIVATE screenmill_testsupport_gui)
    elseif(ARG_TOOLKIT)
        target_link_libraries(${exe} PRIVATE screenmill_testsupport_kelm)
    endif()
    if(ARG_GUI OR ARG_TOOLKIT)
        # A program naming headers of its own that most of its sources include precompiles
        # them with the shared ones for itself; the others reuse the shared header.
        if(ARG_PCH)
            target_precompile_headers(${exe} PRIVATE ${SCREENMILL_TEST_PCH_HEADER} ${ARG_PCH})
        else()
            target_precompile_headers(${exe} REUSE_FROM screenmill_test_pch)
        endif()
        target_compile_options(${exe} PRIVATE -fPIC)
    endif()
    # Sanitizer options and suppressions are built into every test program.
    target_link_libraries(${exe} PRIVATE screenmill_sanitizer_defaults)
    if(ARG_GUI AND SCREENMILL_TSAN)
        # The ThreadSanitizer tree runs its tests without a display.
        return()
    endif()
    if(SCREENMILL_TSAN)
        add_dependencies(screenmill_tsan_tests ${exe})
        set(filter "${SCREENMILL_TSAN_TESTS}")
        set(labels tsan)
    else()
        set(filter "")
        set(labels "")
    endif()
    # Window tests run each suite on a display of its own: on a shared one, programs running at
    # once took each other's keyboard focus and covered each other's windows.
    set(launcher "")
    if(ARG_GUI)
        set(launcher "[==[${SCREENMILL_OWN_DISPLAY}]==]")
    endif()
    # The tests are listed when CTest starts, after the build: one CTest test per suite
    # (ScreenMillTestSuites.cmake), listed again whenever the program is newer than its list.
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${exe})
    file(GENERATE OUTPUT ${base}_suites_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${exe}>]==])
  if(NOT EXISTS [==[${base}_suites.cmake]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${exe}>]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${SCREENMILL_TEST_SUITES_SCRIPT}]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${SCREENMILL_TEST_COSTS}]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${SCREENMILL_TEST_SUITES_SCRIPT}]==])
    screenmill_register_suites([==[$<TARGET_FILE:${exe}>]==] [==[${filter}]==] [==[${labels}]==]
                               900 [==[${SCREENMILL_TEST_COSTS}]==] [==[${base}_suites.cmake]==] ${launcher})
  endif()
  include([==[${base}_suites.cmake]==])
else()
  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_suites_include.cmake)
endfunction()
set(SCREENMILL_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ScreenMillTestSuites.cmake)
set(SCREENMILL_TEST_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/screenmill_test_pch.h)
set(SCREENMILL_TEST_COSTS ${CMAKE_CURRENT_LIST_DIR}/TestCosts.txt)
set(SCREENMILL_OWN_DISPLAY ${CMAKE_CURRENT_LIST_DIR}/../scripts/own-display)

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # The toolkit's and the test framework's headers, precompiled once for the test programs
    # that use the toolkit (screenmill_tests), built as screenmill_pch is.
    add_library(screenmill_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/screenmill_test_pch.cpp)
    target_link_libraries(screenmill_test_pch PRIVATE screenmill_wx GTest::gtest)
    target_precompile_headers(screenmill_test_pch PRIVATE ${SCREENMILL_TEST_PCH_HEADER})
endif()

# screenmill_clipboard_tests(<program> <test names>...)
# The display's clipboard is one for every test process ctest runs side by side: the suites of
# the named tests of <program> (a target of this directory's screenmill_tests), which put data on
# it and read it back, take turns, or one takes the other's data. Call it after that
# screenmill_tests, whose suites it names.
function(screenmill_clipboard_tests program)
    if(NOT BUILD_TESTING OR SCREENMILL_TSAN)
        return()
    endif()
    set(names)
    foreach(test IN LISTS ARGN)
        string(REGEX REPLACE "\\.[^.]*$" "" suite "${test}")
        list(APPEND names "${program}/${suite}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    string(MD5 key "${names}")
    set(lockFile ${CMAKE_CURRENT_BINARY_DIR}/clipboard_tests_${key}.cmake)
    list(JOIN names " " names)
    file(WRITE ${lockFile} "set_tests_properties(${names} PROPERTIES RESOURCE_LOCK display-clipboard)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lockFile})
endfunction()

# screenmill_layer_check(<test name> <README>)
# The folders of this area's src/ include only downwards, as the folder table of the README says.
function(screenmill_layer_check name readme)
    if(BUILD_TESTING)
        add_test(NAME ${name}
                 COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layers
                         ${readme} ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endif()
endfunction()

# screenmill_benchmark(<target> <sources>...)
# A Google Benchmark executable (with the library's main), listed for `make bench`: the
# top-level CMakeLists.txt writes every one into <build>/benchmarks.txt, which
# scripts/run-benchmarks reads, so a new benchmark is run without being named anywhere else.
function(screenmill_benchmark name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
    set_property(GLOBAL APPEND PROPERTY SCREENMILL_BENCHMARK_TARGETS ${name})
endfunction()

# screenmill_program_folder(<target> [SIMULATOR])
# Places a deliverable in the build tree's program folder <build>/bin, as it is laid out for
# running: the designer's program there, the simulator's files (the host program and the
# display plug-ins) in its folder "sim" beside it. Tests, benchmarks and fuzz harnesses stay
# in their own binary folders.
set(SCREENMILL_PROGRAM_DIR ${PROJECT_BINARY_DIR}/bin)
set(SCREENMILL_SIMULATOR_DIR ${SCREENMILL_PROGRAM_DIR}/sim)
function(screenmill_program_folder target)
    cmake_parse_arguments(ARG "SIMULATOR" "" "" ${ARGN})
    if(ARG_SIMULATOR)
        set(folder ${SCREENMILL_SIMULATOR_DIR})
    else()
        set(folder ${SCREENMILL_PROGRAM_DIR})
    endif()
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${folder}
        LIBRARY_OUTPUT_DIRECTORY ${folder})
endfunction()

# The designer's version record, one generated header (screenmill_version.h) read by the
# toolkit's version reader and the application: the project version with the build number
# beside it (top-level CMakeLists.txt), the time of the configuration in UTC (SOURCE_DATE_EPOCH
# when set), the legal notice and the one translation of the string values.
if(NOT DEFINED SCREENMILL_BUILD_NUMBER)
    message(FATAL_ERROR "SCREENMILL_BUILD_NUMBER must be set beside the project version")
endif()
string(TIMESTAMP SCREENMILL_BUILD_DATE_TIME "%Y-%m-%d %H:%M:%S UTC" UTC)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/screenmill_version.h @ONLY CONTENT [=[
// Generated from the project version and the build number by cmake/ScreenMillBuild.cmake.
#pragma once

namespace screenmill::version {

inline constexpr unsigned Major = @PROJECT_VERSION_MAJOR@;
inline constexpr unsigned Minor = @PROJECT_VERSION_MINOR@;
inline constexpr unsigned Patch = @PROJECT_VERSION_PATCH@;
inline constexpr unsigned Build = @SCREENMILL_BUILD_NUMBER@;
inline constexpr const wchar_t* BuildDateTime = L"@SCREENMILL_BUILD_DATE_TIME@";
inline constexpr const wchar_t* LegalCopyright = L"Copyright (C) KELM. All rights reserved.";
// The one translation of the string values: US English (0x0409), UTF-16 (1200).
inline constexpr unsigned short Language = 0x0409;
inline constexpr unsigned short CodePage = 1200;

} // namespace screenmill::version
]=])
add_library(screenmill_version INTERFACE)
target_include_directories(screenmill_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
