# Port: 32-bit ARM without a floating-point unit (Debian's armel: ARMv5TE, soft
# float), the closest Debian build to the handheld's processor.
set(OMBROLUX_PORT armel)
set(OMBROLUX_TRIPLE arm-linux-gnueabi)
set(OMBROLUX_QEMU arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/port.cmake)
# Code made for the handheld's processor, an ARM920T (ARMv4T: no divide
# instruction, no FPU, no SIMD); Debian's libraries stay ARMv5TE, which qemu runs.
# GCC's note that 7.1 changed how some arguments are passed on ARM matters only
# when linking objects from older compilers; everything here is built by one.
# Programs are position-dependent, as the handheld needs no more: each table
# is then one load away rather than two, through the global offset table.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi -mcpu=arm920t -fno-pie")
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -fno-pie")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -no-pie")
# ARMv5 has no 64-bit atomic instructions: those operations come from libatomic.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--push-state,--as-needed -latomic -Wl,--pop-state")
