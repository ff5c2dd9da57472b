# One place registers every test binary: GoogleTest, a CTest label, the libraries it tests.
find_package(GTest REQUIRED)

# tembrel_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <libs...>] [QT_MAIN])
# QT_MAIN: the binary gets the offscreen QApplication main of tests/ui instead of gtest_main.
function(tembrel_add_test name)
  cmake_parse_arguments(ARG "QT_MAIN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(ARG_QT_MAIN)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/ui/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test GTest::gtest)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TEMBREL_CLI=$<TARGET_FILE:tembrel-cli>")
endfunction()
