# aarch64 Linux with Debian's g++-aarch64-linux-gnu, run under qemu-aarch64.
set(cross_triple aarch64-linux-gnu)
set(cross_processor aarch64)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
