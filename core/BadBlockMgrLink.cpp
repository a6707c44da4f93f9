// Weak stand-ins for the engine's links to the scheme framework, used only
// while the framework is not linked in (no scheme can exist then).  The
// framework defines the real ones next to BadBlockMgr; delete this file then.
#include <cstdint>

class BadBlockMgr;

__attribute__((weak)) void BadBlockMgrDeleteForEngine(BadBlockMgr*) {}

__attribute__((weak)) std::uint8_t BadBlockMgrQueryExpOnChipECCStateForEngine(BadBlockMgr*, int) { return 0; }
