# Sources of the system.  No source depends on link order: scheme files
# register from static initialisers into a registry that keeps its own
# listing order, so every list is a sorted glob.
file(GLOB NAND_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/*.cpp)
list(SORT NAND_CORE_SOURCES)

# The scheme framework with "None" and "Skip Bad Blocks", and the shared codes.
file(GLOB NAND_BBM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bbm/*.cpp ${CMAKE_SOURCE_DIR}/bbm/codes/*.cpp)
list(SORT NAND_BBM_SOURCES)

# One file per registered scheme, one folder per family.  Linked as objects:
# a static library would drop files that nothing refers to.
file(GLOB NAND_SCHEME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/schemes/*/*.cpp)
list(SORT NAND_SCHEME_SOURCES)

# The fuzz harnesses' bodies and their support (fuzz/): libFuzzer programs in
# a build with NAND_FUZZ, and the replay of kept inputs in tests/fuzz.
file(GLOB NAND_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/support/*.cpp)
list(SORT NAND_FUZZ_SOURCES)
