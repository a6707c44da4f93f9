# Sources of the system.  Engine and framework files carry no registration,
# so their order does not matter.
file(GLOB NAND_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/*.cpp)
list(SORT NAND_CORE_SOURCES)

file(GLOB NAND_BBM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bbm/*.cpp)
list(SORT NAND_BBM_SOURCES)

# One file per registered scheme, in the registry's order: they register
# from static initialisers, which run in link order.
set(NAND_SCHEME_SOURCES
)
