# Shared build settings: warnings, sanitizers, ccache, and the helpers every folder uses.

find_program(VM_CCACHE ccache)
if(VM_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${VM_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VM_CCACHE})
endif()

add_compile_options(-Wall -Wextra)
# GCC 12 optimising reports overlapping copies inside std::string's own inlined code (GCC bug
# 105329): false alarms that would bury real warnings in Release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

if(VELLUMARK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

set(VM_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata")
set(VM_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")

# vm_add_folders(<dir>...): adds each listed sub-folder that has a CMakeLists.txt, in order, so a
# subsystem folder takes part in the build as soon as it exists.
function(vm_add_folders)
    foreach(dir IN LISTS ARGN)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# vm_add_test(<name> [QT] [EACH_CASE] SOURCES <files>... LIBS <targets>...)
# One GoogleTest executable registered with CTest. QT gives it a main that creates a
# QApplication (headless through the offscreen platform). EACH_CASE registers every GoogleTest
# case as a CTest test of its own, so each runs in a fresh process (for state that a process
# can never undo, such as classes registered with the Objective-C run time).
function(vm_add_test name)
    cmake_parse_arguments(T "QT;EACH_CASE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    if(T_QT)
        target_link_libraries(${name} PRIVATE vm_test_qt_main)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set(environment
        "QT_QPA_PLATFORM=offscreen;VELLUMARK_TESTDATA=${VM_TESTDATA_DIR};LSAN_OPTIONS=suppressions=${VM_LSAN_SUPPRESSIONS}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1;UBSAN_OPTIONS=print_stacktrace=1")
    if(T_EACH_CASE)
        # The cases are read from the sources, so listing them runs nothing.
        include(GoogleTest)
        gtest_add_tests(TARGET ${name} SOURCES ${T_SOURCES} TEST_PREFIX "${name}."
            TEST_LIST cases)
        set_tests_properties(${cases} PROPERTIES ENVIRONMENT "${environment}")
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()
