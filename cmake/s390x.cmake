# Port: Big-endian 64-bit (s390x): keeps every stored byte order honest.
set(OMBROLUX_PORT s390x)
set(OMBROLUX_TRIPLE s390x-linux-gnu)
set(OMBROLUX_QEMU s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/port.cmake)
