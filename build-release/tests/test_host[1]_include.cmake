if(EXISTS "/work/wt/journal/build-release/tests/test_host")
  if(NOT EXISTS "/work/wt/journal/build-release/tests/test_host[1]_tests.cmake" OR
     NOT "/work/wt/journal/build-release/tests/test_host[1]_tests.cmake" IS_NEWER_THAN "/work/wt/journal/build-release/tests/test_host" OR
     NOT "/work/wt/journal/build-release/tests/test_host[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/wt/journal/build-release/tests/test_host]==]
      TEST_EXECUTOR [==[]==]
      TEST_WORKING_DIR [==[/work/wt/journal/build-release/tests]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[TIMEOUT;300]==]
      TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[test_host_TESTS]==]
      CTEST_FILE [==[/work/wt/journal/build-release/tests/test_host[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[5]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/wt/journal/build-release/tests/test_host[1]_tests.cmake")
else()
  add_test(test_host_NOT_BUILT test_host_NOT_BUILT)
endif()
