# ppc64le Linux with Debian's g++-powerpc64le-linux-gnu, run under qemu-ppc64le.
set(cross_triple powerpc64le-linux-gnu)
set(cross_processor ppc64le)
set(cross_qemu qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
