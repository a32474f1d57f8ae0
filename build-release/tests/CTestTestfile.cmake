# CMake generated Testfile for 
# Source directory: /work/wt/journal/tests
# Build directory: /work/wt/journal/build-release/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/journal/build-release/tests/test_platform[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_session[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_host[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_odbc[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_framework[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_dataservices[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_documents[1]_include.cmake")
include("/work/wt/journal/build-release/tests/test_web[1]_include.cmake")
add_test([=[MariaDBStart]=] "bash" "/work/wt/journal/tests/fixtures/mariadb.sh" "start" "/work/wt/journal/build-release/tests/mariadb")
set_tests_properties([=[MariaDBStart]=] PROPERTIES  FIXTURES_SETUP "MariaDB" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/wt/journal/tests/CMakeLists.txt;37;add_test;/work/wt/journal/tests/CMakeLists.txt;0;")
add_test([=[MariaDBStop]=] "bash" "/work/wt/journal/tests/fixtures/mariadb.sh" "stop" "/work/wt/journal/build-release/tests/mariadb")
set_tests_properties([=[MariaDBStop]=] PROPERTIES  FIXTURES_CLEANUP "MariaDB" _BACKTRACE_TRIPLES "/work/wt/journal/tests/CMakeLists.txt;38;add_test;/work/wt/journal/tests/CMakeLists.txt;0;")
add_test([=[HostCommandLine]=] "sh" "/work/wt/journal/tests/host/host_cli.sh" "/work/wt/journal/build-release")
set_tests_properties([=[HostCommandLine]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/wt/journal/tests/CMakeLists.txt;71;add_test;/work/wt/journal/tests/CMakeLists.txt;0;")
