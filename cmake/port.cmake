# Shared part of the port toolchain files: Debian's cross compiler for
# OMBROLUX_TRIPLE, the target's libraries from the private sysroot that
# scripts/install-port.sh unpacks, and qemu-user to run what is built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${OMBROLUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${OMBROLUX_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${OMBROLUX_TRIPLE}-gcc)

get_filename_component(OMBROLUX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/${OMBROLUX_PORT} ABSOLUTE)
if(NOT EXISTS ${OMBROLUX_SYSROOT}/library-path)
  message(FATAL_ERROR "no sysroot for ${OMBROLUX_PORT}: run scripts/install-port.sh ${OMBROLUX_PORT}")
endif()
file(READ ${OMBROLUX_SYSROOT}/library-path OMBROLUX_LIBRARY_PATH)
string(STRIP "${OMBROLUX_LIBRARY_PATH}" OMBROLUX_LIBRARY_PATH)

# Libraries and headers come from the sysroot (and the cross compiler's own C
# library); programs such as pkg-config from the build machine.
set(CMAKE_FIND_ROOT_PATH ${OMBROLUX_SYSROOT} /usr/${OMBROLUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${OMBROLUX_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} ${OMBROLUX_SYSROOT}/usr/lib/${OMBROLUX_TRIPLE}/pkgconfig:${OMBROLUX_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${OMBROLUX_SYSROOT})
set(ENV{PKG_CONFIG_PATH} "")
string(REPLACE ":" ",-rpath-link," OMBROLUX_RPATH_LINK "${OMBROLUX_LIBRARY_PATH}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${OMBROLUX_RPATH_LINK}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${OMBROLUX_RPATH_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${OMBROLUX_RPATH_LINK}")

set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/qemu-${OMBROLUX_QEMU} -L /usr/${OMBROLUX_TRIPLE} -E LD_LIBRARY_PATH=${OMBROLUX_LIBRARY_PATH})
