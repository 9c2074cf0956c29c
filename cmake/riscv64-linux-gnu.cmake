# riscv64 Linux with Debian's g++-riscv64-linux-gnu, run under qemu-riscv64.
set(cross_triple riscv64-linux-gnu)
set(cross_processor riscv64)
set(cross_qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
