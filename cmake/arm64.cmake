# Port: 64-bit ARM: today's handhelds and single-board computers.
set(OMBROLUX_PORT arm64)
set(OMBROLUX_TRIPLE aarch64-linux-gnu)
set(OMBROLUX_QEMU aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/port.cmake)
