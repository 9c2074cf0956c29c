# cmake -DPROGRAM=file -P stack-protector.cmake
# Fails unless the ELF program PROGRAM imports __stack_chk_fail, the C
# library's function that a protected frame calls when its guard was
# overwritten.  Every program is built with -fstack-protector-all:
# rootdemo has no array, so -fstack-protector-strong would leave it
# without a single protected frame, and then without the import.  Every
# Linux target here imports it from glibc: 32-bit x86 through
# __stack_chk_fail_local, a helper linked into the program, and aarch64,
# armhf and riscv64 beside __stack_chk_guard, the guard's value, which the
# dynamic loader holds (the others keep it in thread-local storage).
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} --dyn-syms -W ${PROGRAM}
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
if(NOT table MATCHES " UND __stack_chk_fail(@|\n)")
  message(FATAL_ERROR "${PROGRAM} does not import __stack_chk_fail: "
                      "no function of it has a stack protector")
endif()
