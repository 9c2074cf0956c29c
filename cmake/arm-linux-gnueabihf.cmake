# 32-bit ARM Linux (ARMv7, hard-float VFP: Debian's armhf, the 32-bit
# Raspberry Pi system) with Debian's g++-arm-linux-gnueabihf, run under
# qemu-arm.
set(cross_triple arm-linux-gnueabihf)
set(cross_processor arm)
set(cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
