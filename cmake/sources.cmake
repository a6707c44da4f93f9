# Sources of the system, in link order.

set(NAND_CORE_SOURCES
  core/LM_Phapi.cpp
  core/KSAlgorithm.cpp
  core/DeviceDef.cpp
  core/StdNand.cpp
  core/lm_main.cpp
)

set(NAND_BBM_SOURCES
)

# One file per registered scheme, in the registry's order.
set(NAND_SCHEME_SOURCES
)
