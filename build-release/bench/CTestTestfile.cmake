# CMake generated Testfile for 
# Source directory: /work/wt/journal/bench
# Build directory: /work/wt/journal/build-release/bench
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
