// Stand-ins for engine operations whose files are not built yet.  Each is a
// weak definition that raises error 33 (operation not implemented); the
// operation's own file (core/StdNand_<group>.cpp) supplies the real one,
// which the linker takes instead.  Delete an entry's line here once its
// file defines it, and this file once it is empty.
#include "StdNand.h"

#define NAND_PENDING __attribute__((weak))
#define PENDING_RAISE() AlgUnimplemented(m_flash_progapi_p, __LINE__, "stdnand")

// Block routines.
NAND_PENDING int StdNand::EraseBlock(std::uint32_t, std::uint32_t*, std::uint32_t*) { PENDING_RAISE(); }
NAND_PENDING int StdNand::ProgramBlock_Std(ImagePageInfo&, std::uint32_t, std::uint32_t*) { PENDING_RAISE(); }
NAND_PENDING int StdNand::VerifyBlock_Std(ImagePageInfo&, std::uint32_t, std::uint32_t*) { PENDING_RAISE(); }

// Program, verify, blank check, read, erase.
NAND_PENDING int StdNand::Program(ImagePageInfo&) { PENDING_RAISE(); }
NAND_PENDING int StdNand::Verify(ImagePageInfo&) { PENDING_RAISE(); }
NAND_PENDING int StdNand::VerifySecProt() { PENDING_RAISE(); }
NAND_PENDING int StdNand::Read(ImagePageInfo&) { PENDING_RAISE(); }
NAND_PENDING int StdNand::ReadSecProt() { PENDING_RAISE(); }
NAND_PENDING int StdNand::BlankCheck() { PENDING_RAISE(); }
NAND_PENDING int StdNand::Erase() { PENDING_RAISE(); }
NAND_PENDING int StdNand::Protect() { PENDING_RAISE(); }

// Bad-block marks, zero fill, pre-programmed blocks.
NAND_PENDING int StdNand::PreProgVeriBlocks() { PENDING_RAISE(); }

// OTP area.
NAND_PENDING int StdNand::BlankCheckOTP() { PENDING_RAISE(); }
NAND_PENDING int StdNand::ProgramOTP(ImagePageInfo&) { PENDING_RAISE(); }
NAND_PENDING int StdNand::VerifyOTP(ImagePageInfo&) { PENDING_RAISE(); }
NAND_PENDING int StdNand::ReadOTP(ImagePageInfo&) { PENDING_RAISE(); }
