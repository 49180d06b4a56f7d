# The ports, sourced by the port scripts: port_facts PORT sets ARCH (Debian's
# name), TRIPLE (the cross compiler's) and QEMU (qemu-user's program).
PORTS="armel armhf arm64 s390x"
port_facts() {
    case "$1" in
    armel) ARCH=armel TRIPLE=arm-linux-gnueabi QEMU=qemu-arm ;;
    armhf) ARCH=armhf TRIPLE=arm-linux-gnueabihf QEMU=qemu-arm ;;
    arm64) ARCH=arm64 TRIPLE=aarch64-linux-gnu QEMU=qemu-aarch64 ;;
    s390x) ARCH=s390x TRIPLE=s390x-linux-gnu QEMU=qemu-s390x ;;
    *) echo "unknown port '$1' (ports: $PORTS)" >&2; return 2 ;;
    esac
}
