# CMake generated Testfile for 
# Source directory: /work/wt/journal
# Build directory: /work/wt/journal/build-release
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("tools")
subdirs("siblings")
subdirs("tests")
subdirs("bench")
