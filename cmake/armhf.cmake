# Port: 32-bit ARM with hardware floating point (ARMv7): today's handhelds and
# single-board computers.
set(OMBROLUX_PORT armhf)
set(OMBROLUX_TRIPLE arm-linux-gnueabihf)
set(OMBROLUX_QEMU arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/port.cmake)
# GCC's note that 7.1 changed how some arguments are passed on ARM matters only
# when linking objects from older compilers; everything here is built by one.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
