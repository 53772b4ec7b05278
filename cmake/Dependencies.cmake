# Every library comes from Debian packages installed by scripts/setup.sh; nothing is downloaded.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(URING REQUIRED IMPORTED_TARGET liburing)
find_package(CURL REQUIRED)
find_package(msgpack REQUIRED CONFIG)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
find_path(CRYPTOPP_INCLUDE_DIR cryptopp/hmac.h REQUIRED)
find_library(CRYPTOPP_LIBRARY NAMES cryptopp crypto++ REQUIRED)
# Only dialogs/ and bench/ link it (qz_add_qt_library).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
if(QZ_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QZ_BUILD_PERF)
  find_package(benchmark REQUIRED)
endif()

# Test executables: one per folder, from every tests/*_test.cpp in it.
function(qz_add_test_folder name)
  if(NOT QZ_BUILD_TESTS)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Widget tests pick the offscreen platform themselves (dialogs/tests/qtestapp.h);
  # scripts/test.sh adds the leak checker's suppressions.
  # Parameterised cases are named by their tables' name generators; without
  # NO_PRETTY_VALUES the test names would also carry the parameter's raw bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QZ_BUILD_DIR=${CMAKE_BINARY_DIR}")
  # Tests that read files of the tree (samples, fixtures) find it here.
  target_compile_definitions(${name} PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# A library per folder, from every *.cpp directly in it (main.cpp excluded).
# Includes are written from the repository root: "common/log.h".
function(qz_add_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A toolkit library: like qz_add_library, with the meta-object compiler on and
# Qt Widgets linked. Only dialogs/ and bench/ use it.
function(qz_add_qt_library name)
  qz_add_library(${name} ${ARGN} Qt6::Widgets)
  get_target_property(_type ${name} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()
