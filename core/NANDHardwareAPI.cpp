/*
 * Drives the NAND bus through the FPGA: it maps the registers, sets up the control pins and moves
 * or compares data for up to four sockets at once. An object is made in the LM_Phapi pool by
 * CreateObj, then needs Initialize and after it InitPins before data can be transferred.
 * Initialize reads the FPGA version and sets m_speedup_installed, which decides how InitPins
 * builds its pin masks and whether the SM functions are called on restore. Errors go through
 * ExceptionThrow, which does not return, and DeleteObj restores the hardware defaults and frees
 * the block.
 */
#include "NANDHardwareAPI.h"

#include <cstdio>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "ose.h"

namespace {

const char kFile[] = "NANDAPI";

void EnsurePhapi()
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
}

// Both the address and the length must be multiples of 4, as the word loops have no code for
// leftover bytes.
bool AlignedFor32(const void* buf, std::uint32_t count)
{
    return (reinterpret_cast<std::uintptr_t>(buf) & 3u) == 0 && (count & 3u) == 0;
}

unsigned BitCount(std::uint32_t v)
{
    unsigned n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 0xB goes to 0xA, 0x8
    // and 0, which counts 3.
    for (; v; v &= v - 1) ++n;
    return n;
}

// Word k of a 16-bit buffer as the bus carries it: its two bytes in memory
// order, high byte first (the target's own load; the same on any host).
std::uint16_t WordAt(const std::uint16_t* buf, std::uint32_t k)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(buf + k);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// The byte overload lets CountingCompare serve both widths; the upper half of the result is zero.
std::uint16_t WordAt(const std::uint8_t* buf, std::uint32_t k) { return buf[k]; }

}  // namespace

// Zero means that the pin has no bit in this register, and InitPins treats it as an unsupported
// pin. The first pin of the range gives 0x1, the third 0x4.
std::uint32_t GetAdxRegValue(PIN_NAME_E pin)
{
    if (pin >= PIN_DRV_FIRST && pin <= PIN_DRV_LAST) return 1u << (pin - PIN_DRV_FIRST);
    return 0;
}

// Returns null if the pool has no room. The object must be released with DeleteObj, since its
// memory does not come from the heap.
NANDHardwareAPI* NANDHardwareAPI::CreateObj()
{
    void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (!block) return nullptr;
    return new (block) NANDHardwareAPI();
}

// Called by the language if the constructor throws inside the placement new of CreateObj, so that
// the pool block is given back.
void NANDHardwareAPI::operator delete(void*, void*) { LM_Phapi::AlignedBufFree(nullptr); }

// The pool releases its newest block whatever pointer it gets, so this object must be the last one
// allocated there. The destructor runs first because it still needs the object's registers.
void NANDHardwareAPI::DeleteObj()
{
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

// The null host marks an object that has not been set up, and the destructor then leaves the
// hardware alone.
NANDHardwareAPI::NANDHardwareAPI()
    : m_half_page_ram(0), m_data_mask(0), m_pin_mask(0), m_strobe_mask(0), m_ale_mask(0), m_cle_mask(0),
      m_second_buf_offset(0), m_flashapi_p(nullptr), m_pin_ce(PIN_CE), m_pin_we(PIN_WE), m_pin_oe(PIN_RE),
      m_pin_ale(PIN_ALE), m_pin_cle(PIN_CLE), m_fpga_version(12), m_fpga_revision(0), m_fd_revision(0),
      m_data_width(8), m_legacy_adapter(false), m_speedup_installed(false)
{
}

NANDHardwareAPI::~NANDHardwareAPI()
{
    // Nothing was set up without a host.
    if (m_flashapi_p) RestoreHWDefaults();
}

// Returns 1 without a host and 0 when done. The register addresses are mapped first, since the
// version check and everything after it reads through them.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy_adapter)
{
    m_legacy_adapter = legacy_adapter;
    m_flashapi_p = api;
    if (!api) return 1;

    m_SINGLE_SKT_p = api->SingleSktBaseAddrGet();
    m_GANG_SKT_p = api->GangSktBaseAddrGet();
    m_COMPARE_DATA_p = api->CompareDataAddrGet();
    m_ADX_REG = hw::Reg32(api->HwResourceGet(4));
    for (int i = 0; i < 4; ++i) m_SKT_WR_REG[i] = hw::Reg16(api->HwResourceGet(i));
    for (int i = 0; i < 4; ++i) m_SKT_RD_REG[i] = hw::Reg16(api->HwResourceGet(13 + i));
    m_SKT_SEL_REG = hw::Reg16(api->HwResourceGet(7));
    m_LEGACY_REG = hw::Reg16(api->HwResourceGet(26));
    m_STROBE_REG = hw::Reg16(api->HwResourceGet(21));
    m_CE_CFG_REG = hw::Reg32(api->HwResourceGet(8));
    m_AUX_REG = hw::Reg16(api->HwResourceGet(9));
    m_EXT_PIN_CFG_REG = hw::Reg16(api->HwResourceGet(5));

    // The registers below are placed relative to the 64 KB block that holds resource 4.
    const hw::addr_t base = hw::AddressOf(m_ADX_REG) & 0xFFFF0000u;
    m_EXT_PIN_REG = hw::RegAt<std::uint32_t>(base + 0xA8);
    m_FPGA_BRAM_p = hw::RegAt<std::uint32_t>(base + 0x10000);
    m_FPGA_BRAM2_p = hw::RegAt<std::uint32_t>(base + 0x12000);
    m_FPGA_BRAM3_p = hw::RegAt<std::uint32_t>(base + 0x14000);
    m_SM_CTRL_REG = hw::RegAt<std::uint32_t>(base + 0x80);
    m_SM_CFG_REG = hw::RegAt<std::uint32_t>(base + 0x84);
    m_SM_XFER_REG = hw::RegAt<std::uint32_t>(base + 0x88);
    m_SM_DATA_MASK_REG = hw::RegAt<std::uint32_t>(base + 0x90);
    m_SM_PIN_MASK_REG = hw::RegAt<std::uint32_t>(base + 0x94);
    m_SM_STROBE_MASK_REG = hw::RegAt<std::uint32_t>(base + 0x98);
    m_PIN_ROUTE_REG = hw::RegAt<std::uint32_t>(base + 0xA0);
    SM_COMP_Q_REG = hw::RegAt<std::uint32_t>(base + 0x8C);
    m_SM_BITERR_REG = hw::RegAt<std::uint32_t>(base + 0xA4);
    m_SM_BUSYWAIT_REG = hw::RegAt<std::uint32_t>(base + 0xAC);
    m_MS_CTRL_REG = hw::RegAt<std::uint32_t>(0xFA800218u);
    m_MS_REG_224 = hw::RegAt<std::uint32_t>(0xFA800224u);
    m_MS_COUNT_A_REG = hw::RegAt<std::uint32_t>(0xFA800228u);
    m_MS_REG_230 = hw::RegAt<std::uint32_t>(0xFA800230u);
    m_MS_REG_234 = hw::RegAt<std::uint32_t>(0xFA800234u);
    m_MS_REG_23C = hw::RegAt<std::uint32_t>(0xFA80023Cu);
    m_MS_COUNT_B_REG = hw::RegAt<std::uint32_t>(0xFA800240u);
    m_MS_REG_248 = hw::RegAt<std::uint32_t>(0xFA800248u);
    m_MS_REG_24C = hw::RegAt<std::uint32_t>(0xFA80024Cu);
    m_MS_BRAM_ADDR_REG = hw::RegAt<std::uint32_t>(base + 0x250);
    m_SM_BRAM_START_REG = hw::RegAt<std::uint32_t>(base + 0xB0);
    m_FD_PAGE_RAM_p = hw::RegAt<std::uint32_t>(0xFA824000u);
    m_TICK_COUNTER_p = hw::RegAt<std::uint16_t>(0xFA20099Cu);

    // The low 16 bits are the version and the top 8 the revision: 0x0300F110 is version 0xF110,
    // revision 3, which is just new enough for the accelerated functions.
    const std::uint32_t word = *hw::Reg32(api->HwResourceGet(12));
    m_fpga_version = static_cast<std::uint16_t>(word & 0xFFFF);
    m_fpga_revision = static_cast<std::uint8_t>(word >> 24);

    char text[96];
    std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_fpga_version, m_fpga_revision);
    dbgprintf("%s", text);
    api->EvtLogPost(text);

    // A version that fits none of these branches goes on without a message and without the
    // accelerated functions.
    if ((m_fpga_version & 0xF000) == 0) {
        if (m_fpga_version < 8) {
            std::snprintf(text, sizeof text,
                          "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                          m_fpga_version);
            api->EvtLogPost(text);
            ExceptionThrow(553, __LINE__, kFile, "wrong FPGA version");
        }
        std::snprintf(text, sizeof text, "Using standard FPGA (0x%X)\n", m_fpga_version);
        api->EvtLogPost(text);
    } else if (m_fpga_version == 0xF019) {
        std::snprintf(text, sizeof text, "Using Nandx16 TSOP FPGA (0x%X)\n", m_fpga_version);
        api->EvtLogPost(text);
    } else if (m_fpga_version == 0xF110 || m_fpga_version == 0xF111) {
        std::snprintf(text, sizeof text, "Using Nand accelerated FPGA (0x%X; revision %d)\n", m_fpga_version,
                      m_fpga_revision);
        api->EvtLogPost(text);
        m_speedup_installed = true;
        if (m_fpga_revision < 3) {
            std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_fpga_revision);
            dbgprintf("%s\n", text);
            // Cleared before the error is raised, because the raise does not return and
            // RestoreHWDefaults would otherwise call the SM functions when the object is
            // destroyed.
            m_speedup_installed = false;
            ExceptionThrow(32, __LINE__, kFile, text);
        }
    } else if (m_fpga_version == 0xF112) {
        // This FPGA counts its revisions separately. The number moves to m_fd_revision and the
        // common revision becomes 0, so code that tests m_fpga_revision sees 0 here.
        m_fd_revision = m_fpga_revision;
        m_fpga_revision = 0;
        std::snprintf(text, sizeof text, "Using Nand-FD FPGA (0x%X; revision %d)\n", m_fpga_version, m_fd_revision);
        api->EvtLogPost(text);
        m_speedup_installed = true;
        if (m_fd_revision < 2) {
            std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_fd_revision);
            dbgprintf("%s\n", text);
            m_speedup_installed = false;
            ExceptionThrow(32, __LINE__, kFile, text);
        }
        // Two of the RAM windows lie elsewhere on this FPGA, at offsets 0x18000 and 0x1A400, so
        // the addresses set above are replaced. The second window keeps its place.
        m_FPGA_BRAM_p = hw::RegAt<std::uint32_t>(base + 0x18000);
        m_FPGA_BRAM3_p = hw::RegAt<std::uint32_t>(base + 0x18000 + 0x2400);
    }

    EnsurePhapi();
    LM_Phapi::SetFPGAAccessWS(-1);
    if (m_speedup_installed) FPGARegisterTest();
    return 0;
}

// Builds the masks and routing for the chosen control pins. Initialize must have run, since the
// mask format depends on the FPGA found there. An unsupported pin ends in an error after part of
// the registers has been written.
void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle)
{
    m_pin_ce = ce;
    m_pin_we = we;
    m_pin_oe = oe;
    m_pin_ale = ale;
    m_pin_cle = cle;
    *m_PIN_ROUTE_REG = 0;
    m_pin_mask = 0;
    m_strobe_mask = 0;
    m_flashapi_p->PinSetupBegin(16);

    if (m_legacy_adapter) {
        LM_Phapi::SetNandLegacyMode(true);
        *m_CE_CFG_REG |= 0x0F;
        *m_CE_CFG_REG |= 0x30;
        *m_CE_CFG_REG &= ~0xC0u;
        *m_AUX_REG &= static_cast<std::uint16_t>(~0x0003);
        m_cle_mask = 0x10;
        m_ale_mask = 0x20;
        *m_LEGACY_REG |= 0x0100;
        m_pin_mask = 0xF0;
        m_strobe_mask = 0;
        // The masks above are constants for one fixed wiring, so no other pin assignment can be
        // accepted.
        if (we != PIN_WE || oe != PIN_RE || ale != PIN_ALE || cle != PIN_CLE)
            ExceptionThrow(32, __LINE__, kFile, nullptr);
    } else {
        // The output enable comes either from a strobe line, noted in m_strobe_mask, or from a
        // routed pin, noted in m_pin_mask. Write enable below follows the same scheme.
        if (oe == 5 || oe == 9) {
            m_strobe_mask |= 0x1;
        } else if (oe == 187) {
            *m_STROBE_REG = static_cast<std::uint16_t>((*m_STROBE_REG & 0xF000) | 0x0800);
            m_pin_mask |= 0x08000000u;
            *m_PIN_ROUTE_REG |= 0x00400000u;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for OE pin");
        }
        // This must follow the OE step. The routed OE case rewrites the low 12 bits of the strobe
        // register, while the routed WE case rewrites only the low 10 and so keeps the OE setting
        // 0x0800. With both routed, the low 12 bits end as 0x0900.
        if (we == 6 || we == 10) {
            m_strobe_mask |= 0x2;
        } else if (we == 186) {
            *m_STROBE_REG = static_cast<std::uint16_t>((*m_STROBE_REG & 0xFC00) | 0x0100);
            m_pin_mask |= 0x04000000u;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for WE pin");
        }
        if (!m_speedup_installed) {
            // Without acceleration, ALE and CLE are driven through m_ADX_REG, so their masks are
            // bits of that register.
            m_ale_mask = GetAdxRegValue(ale);
            if (m_ale_mask == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            m_cle_mask = GetAdxRegValue(cle);
            if (m_cle_mask == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
        } else {
            // With acceleration, the mask bit is the pin number less 160: pin 178 gives bit 18,
            // 0x00040000. Pins 188 and 190 also need routing bits.
            if (ale == 178) {
                m_ale_mask = 0x00040000u;
            } else if (ale == 188) {
                m_ale_mask = 0x10000000u;
                *m_PIN_ROUTE_REG |= 0x02000000u;
            } else if (ale == 190) {
                m_ale_mask = 0x40000000u;
                *m_PIN_ROUTE_REG |= 0x20000000u;
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            }
            m_pin_mask |= m_ale_mask;
            if (cle == 177) {
                m_cle_mask = 0x00020000u;
            } else if (cle == 189) {
                m_cle_mask = 0x20000000u;
                *m_PIN_ROUTE_REG |= 0x0C000000u;
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
            }
            m_pin_mask |= m_cle_mask;
        }
        // The idle levels: the two latch enables low, and chip, write and output enable high.
        m_flashapi_p->PinModeSet(ale, 1, PIN_LOW);
        m_flashapi_p->PinModeSet(cle, 1, PIN_LOW);
        m_flashapi_p->PinModeSet(ce, 1, PIN_HIGH);
        m_flashapi_p->PinModeSet(we, 4, PIN_HIGH);
        m_flashapi_p->PinModeSet(oe, 4, PIN_HIGH);
    }
    *m_ADX_REG &= ~m_cle_mask;
    *m_ADX_REG &= ~m_ale_mask;
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    // On the legacy adapter chip enable is four bits of m_ADX_REG, one per DUT, instead of a host
    // pin. Low selects just the active DUTs, so mask 0x5 clears bits 0 and 2; high deselects all
    // four.
    if (m_legacy_adapter && pin == PIN_CE) {
        if (level == PIN_LOW) {
            EnsurePhapi();
            *m_ADX_REG &= ~(static_cast<std::uint32_t>(LM_Phapi::ActiveDUTMaskGet()) & 0xFu);
        } else if (level == PIN_HIGH) {
            *m_ADX_REG |= 0xFu;
        } else {
            ExceptionThrow(553, __LINE__, kFile, nullptr);
        }
        return;
    }
    m_flashapi_p->PinSet(pin, level, 0, 0);
}

// Does nothing without the legacy adapter. CE_CFG bit 0x40 is raised around a single bus access
// and dropped after it.
void NANDHardwareAPI::SetDataPins(std::uint16_t value, bool write)
{
    if (!m_legacy_adapter) return;
    *m_ADX_REG |= 0x40;
    *m_CE_CFG_REG |= 0x40;
    if (write) {
        *m_GANG_SKT_p = value;
    } else {
        // The read is made for its bus cycle; the value itself is not needed.
        std::uint16_t dropped = *m_GANG_SKT_p;
        (void)dropped;
    }
    *m_CE_CFG_REG &= ~0x40u;
}

// Every byte goes to the same port address, so the device receives them in buffer order. The
// aligned path loads memory a word at a time but puts the same sequence on the bus, high byte
// first.
void NANDHardwareAPI::DataWriteBuff8(const std::uint8_t* buf, std::uint32_t count)
{
    hw::Port16 port = m_GANG_SKT_p;
    if (AlignedFor32(buf, count)) {
        for (std::uint32_t k = 0; k < count; k += 4) {
            std::uint32_t w = LoadBigEndian32(buf + k);
            *port = static_cast<std::uint16_t>(w >> 24);
            *port = static_cast<std::uint16_t>((w >> 16) & 0xFF);
            *port = static_cast<std::uint16_t>((w >> 8) & 0xFF);
            *port = static_cast<std::uint16_t>(w & 0xFF);
        }
        return;
    }
    for (std::uint32_t k = 0; k < count; ++k) *port = buf[k];
}

// The count is in 16-bit words, not bytes.
void NANDHardwareAPI::DataWriteBuff16(const std::uint16_t* buf, std::uint32_t count)
{
    hw::Port16 port = m_GANG_SKT_p;
    for (std::uint32_t k = 0; k < count; ++k) *port = WordAt(buf, k);
}

namespace {

// The counting compare over any element type; `bits` = width compared.
template <class T>
std::uint16_t CountingCompare(NANDHardwareAPI& api, const T* buf, std::uint32_t count, std::int32_t limit,
                              std::uint32_t* out, std::uint32_t width_mask)
{
    // One running total of wrong bits for each socket.
    std::int32_t counter[4] = {0, 0, 0, 0};
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint16_t expected = WordAt(buf, k);
        *api.m_COMPARE_DATA_p = expected;
        // Bit s of the compare result is set when socket s differs from the expected value. If no
        // bit is set, the slower reads of the single sockets are skipped.
        const std::uint16_t m = *api.m_GANG_SKT_p;
        if (m == 0) continue;
        for (int s = 0; s < 4; ++s) {
            // A socket past its limit is not read again, so its out entry is written once and
            // keeps the position where the limit was passed.
            if (!(m & (1u << s)) || counter[s] > limit) continue;
            const std::uint16_t got = *api.m_SKT_RD_REG[s];
            counter[s] += static_cast<std::int32_t>(BitCount((expected ^ got) & width_mask));
            if (out && counter[s] > limit)
                out[s] = k | (static_cast<std::uint32_t>(counter[s]) << 24);
        }
    }
    std::uint16_t result = 0;
    // A total equal to the limit still passes; with limit 0 a single wrong bit fails the socket.
    for (int s = 0; s < 4; ++s)
        if (counter[s] > limit) result = static_cast<std::uint16_t>(result | (1u << s));
    return result;
}

}  // namespace

// Returns a mask of the sockets that differed anywhere, or 0 for an empty buffer. The loop does
// not stop at a mismatch, so the number of bus reads is the same for good and bad data.
std::uint16_t NANDHardwareAPI::DataCompareBuff8(const std::uint8_t* buf, std::uint32_t count)
{
    std::uint16_t result = 0;
    if (AlignedFor32(buf, count)) {
        for (std::uint32_t k = 0; k < count; k += 4) {
            std::uint32_t w = LoadBigEndian32(buf + k);
            for (int shift = 24; shift >= 0; shift -= 8) {
                *m_COMPARE_DATA_p = static_cast<std::uint16_t>((w >> shift) & 0xFF);
                result = static_cast<std::uint16_t>(result | *m_GANG_SKT_p);
            }
        }
        return result;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        *m_COMPARE_DATA_p = buf[k];
        result = static_cast<std::uint16_t>(result | *m_GANG_SKT_p);
    }
    return result;
}

// The count is in words, and the mask gathers mismatches as in the 8-bit compare.
std::uint16_t NANDHardwareAPI::DataCompareBuff16(const std::uint16_t* buf, std::uint32_t count)
{
    std::uint16_t result = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        *m_COMPARE_DATA_p = WordAt(buf, k);
        result = static_cast<std::uint16_t>(result | *m_GANG_SKT_p);
    }
    return result;
}

// Up to limit wrong bits per socket are tolerated. The mask 0xFF keeps whatever the upper half of
// the bus carries out of the count.
std::uint16_t NANDHardwareAPI::DataCompareBuff8(const std::uint8_t* buf, std::uint32_t count, std::int32_t limit,
                                                std::uint32_t* out)
{
    return CountingCompare(*this, buf, count, limit, out, 0xFFu);
}

// All 16 bits of each word are counted here; out may be null if the failing positions are not
// wanted.
std::uint16_t NANDHardwareAPI::DataCompareBuff16(const std::uint16_t* buf, std::uint32_t count, std::int32_t limit,
                                                 std::uint32_t* out)
{
    return CountingCompare(*this, buf, count, limit, out, 0xFFFFu);
}

void NANDHardwareAPI::ExtPinEnable(bool on)
{
    if (!IsDUTSpecificCESupported())
        ExceptionThrow(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        *m_EXT_PIN_CFG_REG &= static_cast<std::uint16_t>(~0x4000);
        return;
    }
    const std::uint16_t cfg = *m_EXT_PIN_CFG_REG;
    // Each configuration bit is spread over a group of four level bits, so that the four sockets
    // start with equal levels: bits 3 and 4 set give 0x000000FF. The levels are written before the
    // 0x4000 enable bit, so the pins do not switch over with old values.
    std::uint32_t levels = 0;
    if (cfg & (1u << 2)) levels |= 0x000F0000u;
    if (cfg & (1u << 3)) levels |= 0x0000000Fu;
    if (cfg & (1u << 4)) levels |= 0x000000F0u;
    if (cfg & (1u << 5)) levels |= 0x00000F00u;
    if (cfg & (1u << 6)) levels |= 0x0000F000u;
    if (cfg & (1u << 15)) levels |= 0x00F00000u;
    *m_EXT_PIN_REG = levels;
    *m_EXT_PIN_CFG_REG |= 0x4000;
}

// Needs a host, which is why the destructor checks for one first. EnsurePhapi comes before the
// LM_Phapi calls because they write through registers that its Initialize maps.
void NANDHardwareAPI::RestoreHWDefaults()
{
    EnsurePhapi();
    LM_Phapi::SetNandLegacyMode(false);
    LM_Phapi::SetFPGAAccessWS(-1);
    m_flashapi_p->HwTimingSet(0);
    *m_LEGACY_REG &= static_cast<std::uint16_t>(~0x0100);
    // The SM functions are called only where Initialize accepted an accelerated FPGA.
    if (m_speedup_installed) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

// The object's own host is told first, then ExcErrorMsg reports through LM_Phapi and throws.
// Callers rely on this not returning: the pin checks in InitPins have no path for going on with a
// bad mask.
void NANDHardwareAPI::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file, const char* message)
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    ExcErrorMsg(code, line, file, message);
}
