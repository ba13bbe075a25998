include(GoogleTest)

# ruvex_add_gtest(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# Every test gets a timeout and runs headless on Qt's offscreen platform. Suites named AsNobody*
# hold the halves that an outer test of the same program runs again as "nobody"
# (ruvex::test::runSelfAsNobody); on their own they have nothing to check, so ctest does not
# list them.
function(ruvex_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ruvex_test_support GTest::gtest)
    gtest_discover_tests(${name}
        TEST_PREFIX "${name}."
        TEST_FILTER "-AsNobody*"
        DISCOVERY_TIMEOUT 30
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
