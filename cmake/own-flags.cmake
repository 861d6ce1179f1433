# For the builds of another target (DOS, the web page, Windows): only the flags each sets itself, none
# of the host's nor of a build type, and C++20 without extensions, as the viewer's units are written.
set(CMAKE_CXX_FLAGS "")
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "")
endforeach()
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
