# 32-bit big-endian PowerPC, Debian's cross compiler (g++-powerpc-linux-gnu).
# Programs are linked statically so qemu-ppc runs them without a target root;
# CTest and gtest_discover_tests start them through the emulator.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(NAND_PPC_TRIPLE powerpc-linux-gnu)
set(CMAKE_C_COMPILER ${NAND_PPC_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NAND_PPC_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NAND_PPC_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(NAND_QEMU_PPC qemu-ppc)
if(NAND_QEMU_PPC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NAND_QEMU_PPC})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc)
endif()
