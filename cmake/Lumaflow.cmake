# Build helpers shared by every subsystem directory.

# Adds every immediate sub-directory of the current directory that holds a CMakeLists.txt.
function(lf_add_present_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# lf_subsystem_library(<target> [LIBS ...] [EXTRA_SOURCES ...])
# A static library made of every .cpp/.h/.ui/.qrc in the current directory and its
# sub-directories. Public include root is the directory above, so code includes
# "model/gateconfigreader.h", "records/fblock.h", ...
function(lf_subsystem_library target)
    cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT sources AND NOT ARG_EXTRA_SOURCES)
        # A subsystem directory that holds no code yet still gives a target to link.
        set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
        file(WRITE ${stub} "// ${target} holds no code yet\n")
        set(sources ${stub})
    endif()
    add_library(${target} STATIC ${sources} ${ARG_EXTRA_SOURCES})
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    target_include_directories(${target} PUBLIC ${parent})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Where the scripts the tests run (CheckTestParts.cmake) live.
set(LUMAFLOW_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Seconds a test may run before it counts as hung: far beyond what the longest takes on a
# loaded machine, so that no result depends on the machine's speed. Instrumented builds
# (scripts/sanitize) run slower still.
set(LUMAFLOW_TEST_TIMEOUT 900 CACHE STRING "Seconds each test may run")

# lf_add_test(<name> SOURCES ... [LIBS ...] [IN_PARTS])
# One Qt Test executable registered with CTest under its own name, run headless.
# LF_TEST_DATA_DIR points at the test's source folder (fixtures live beside the tests).
# IN_PARTS: registered instead as the parts lf_add_test_part names, and as <name>_parts,
# which fails unless the parts together run each test function (or data row) once.
function(lf_add_test name)
    cmake_parse_arguments(ARG "IN_PARTS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE LF_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(NOT ARG_IN_PARTS)
        add_test(NAME ${name} COMMAND ${name})
        lf_set_test_environment(${name})
        return()
    endif()
    set_target_properties(${name} PROPERTIES LF_IN_PARTS ON)
    # One line per test function (or function:tag) a part runs: "<part><TAB><function>".
    set(parts_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_parts.txt)
    file(GENERATE OUTPUT ${parts_file} CONTENT "$<JOIN:$<TARGET_PROPERTY:${name},LF_TEST_PARTS>,\n>\n")
    add_test(NAME ${name}_parts
             COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${name}> -DPARTS=${parts_file}
                     -P ${LUMAFLOW_CMAKE_DIR}/CheckTestParts.cmake)
    lf_set_test_environment(${name}_parts)
endfunction()

# lf_add_test_part(<name> <part> <function>...)
# The test executable <name> (made with IN_PARTS) registered as <name>_<part>, running
# the test functions given; "<function>:<data tag>" runs one row of a function.
function(lf_add_test_part name part)
    get_target_property(in_parts ${name} LF_IN_PARTS)
    if(NOT in_parts OR NOT ARGN)
        message(FATAL_ERROR "lf_add_test_part(${name} ${part}) needs a test made with IN_PARTS and at least one test function")
    endif()
    add_test(NAME ${name}_${part} COMMAND ${name} ${ARGN})
    lf_set_test_environment(${name}_${part})
    foreach(function IN LISTS ARGN)
        set_property(TARGET ${name} APPEND PROPERTY LF_TEST_PARTS "${part}\t${function}")
    endforeach()
endfunction()

# Tests never touch the real home folder (settings, library folder, event log).
# Qt Test's own watchdog gives a test function as long as CTest gives the test.
function(lf_set_test_environment test)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
    math(EXPR function_timeout_ms "${LUMAFLOW_TEST_TIMEOUT} * 1000")
    set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMAFLOW_TEST=1;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms}"
        TIMEOUT ${LUMAFLOW_TEST_TIMEOUT})
endfunction()

# lf_add_tests_in_directory([LIBS ...] [IN_PARTS <name>...])
# Every tst_<area>_<topic>.cpp in the current directory becomes its own test executable;
# those named under IN_PARTS are registered in parts (see lf_add_test).
function(lf_add_tests_in_directory)
    cmake_parse_arguments(ARG "" "" "LIBS;IN_PARTS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(test_source IN LISTS tests)
        get_filename_component(name ${test_source} NAME_WE)
        set(in_parts)
        if(name IN_LIST ARG_IN_PARTS)
            set(in_parts IN_PARTS)
        endif()
        lf_add_test(${name} SOURCES ${test_source} LIBS ${ARG_LIBS} ${in_parts})
    endforeach()
endfunction()

# lf_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark executable in bench/.
function(lf_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# lf_add_fuzzer(<name> SOURCES ... [INSTRUMENT ...] [LIBS ...]): a libFuzzer target
# (clang only). The sources of the INSTRUMENT directories (under src/plugins/
# qmakeprojectmanager or src/libs) are compiled into it so that they carry the
# sanitizers; LIBS are linked as they are.
function(lf_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;INSTRUMENT;LIBS" ${ARGN})
    set(instrumented)
    foreach(dir IN LISTS ARG_INSTRUMENT)
        file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.qrc)
        list(APPEND instrumented ${dir_sources})
    endforeach()
    add_executable(${name} ${ARG_SOURCES} ${instrumented})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/plugins/qmakeprojectmanager ${CMAKE_SOURCE_DIR}/src/libs)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# lf_forbid_host_links(<target>): a stand-alone program's library must not reach the
# IDE host or its plug-ins; checked once every target of the project is defined.
function(lf_check_host_free target)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link MATCHES "^(lf_hostframework|Pravane|Nodewright|lf_project)$")
                message(FATAL_ERROR "${target} must not link ${link} (through ${current})")
            endif()
            if(TARGET ${link} AND NOT link IN_LIST seen)
                list(APPEND seen ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
endfunction()

function(lf_forbid_host_links target)
    # Deferred arguments are expanded at call time: the target's name goes in now.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL lf_check_host_free [[${target}]])")
endfunction()
