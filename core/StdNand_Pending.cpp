// Stand-ins for engine operations whose files are not built yet.  Each is a
// weak definition that raises error 33 (operation not implemented); the
// operation's own file (core/StdNand_<group>.cpp) supplies the real one,
// which the linker takes instead.  Delete an entry's line here once its
// file defines it, and this file once it is empty.
#include "StdNand.h"

#define NAND_PENDING __attribute__((weak))
#define PENDING_RAISE() AlgUnimplemented(m_flash_progapi_p, __LINE__, "stdnand")

// Page-engine block routines.
NAND_PENDING int StdNand::ProgramBlock_SM(ImagePageInfo&, std::uint32_t, std::uint32_t*) { PENDING_RAISE(); }
NAND_PENDING int StdNand::VerifyBlock_SM(ImagePageInfo&, std::uint32_t, std::uint32_t*) { PENDING_RAISE(); }
