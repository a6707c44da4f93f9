#include "StdNand.h"

#include <new>

#include "LM_Phapi.h"
#include "ose.h"

StdNand* StdNand::CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, std::uint32_t die_avail_start,
                            std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                            std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking)
{
    void* block = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!block) return nullptr;
    return new (block) StdNand(parms, pins, sectors, params, die_avail_start, die_img_start, whole_avail_sz_bytes,
                               die_avail_end, die_img_end, use_8bit_marking);
}

void StdNand::operator delete(void*, void*) { LM_Phapi::AlignedBufFree(nullptr); }

StdNand::StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                 const StdNandParamsPins* params, std::uint32_t die_avail_start, std::uint32_t die_img_start,
                 std::uint32_t whole_avail_sz_bytes, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                 bool use_8bit_marking)
    : FlashAlg64(parms, pins, sectors),
      m_DevBlocks(params->dev_blocks),
      m_ImageBlocks(params->image_blocks),
      m_PagesPerBlk(params->pages_per_blk),
      m_die_avail_start(die_avail_start),
      m_die_img_start(die_img_start),
      m_whole_avail_sz_bytes(whole_avail_sz_bytes),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_bUse8BitBadBlockMarking(use_8bit_marking)
{
    m_algo_type = AlgorithmTypes::ALGO_TYPE_STDNAND;
    CtorInit();
}

void StdNand::CtorInit()
{
    dbgprintf("StdNand CtorInit\n");
    m_algo_type |= kInPool;
}

StdNand::~StdNand() { dbgprintf("StdNand dtor\n"); }

std::uint32_t StdNand::AlgoTypeGet() { return m_algo_type & 0xFFFF; }
