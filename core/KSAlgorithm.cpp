/*
 * Holds the common base of the programming algorithms: it keeps the device tables, takes the host
 * interface, copies the socket and compare addresses from it and switches the supplies. The host
 * arrives through ProgApiPtrSet, which has to come before Initialize and PowerUp because both
 * reach it through HostOf. A FlashAlg also registers that host with LM_Phapi on the way.
 * AlgorithmDestruct ends an object's life, by delete or by giving its block back to the LM_Phapi
 * pool.
 */
#include <new>
#include <stdexcept>
#include <string>

#include "FlashAlg64"
#include "LM_Phapi.h"
#include "ose.h"

// Control does not come back from here: if the given host and LM_Phapi both return from the
// report, the throw at the end leaves the caller.
void AlgUnimplemented(FlashProgAPI* api, std::uint16_t line, const char* file)
{
    if (api) api->ExceptionThrow(33, line, file, nullptr);
    LM_Phapi::ExceptionThrow(33, line, file, nullptr);
    throw std::runtime_error(std::string("unhandled error 33 at ") + file);
}

KSAlgorithm::KSAlgorithm(const DEVPARMS* parms, const DEVPINS* pins)
    : KSAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_DEFAULT, AlgorithmTypes::PROG_API_DEFAULT)
{
}

KSAlgorithm::KSAlgorithm(const DEVPARMS* parms, const DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                         AlgorithmTypes::PROG_API_TYPE_E api_type)
    : m_progapi_p(nullptr), m_devparms_p(parms), m_devpins_p(pins), m_algo_type(type), m_api_type(api_type)
{
    dbgprintf("KSAlgorithm Constructed\n");
}

KSAlgorithm::~KSAlgorithm() = default;

// Gives null both when no API is set and when the API is not a FlashProgAPI.
FlashProgAPI* KSAlgorithm::HostOf() const { return dynamic_cast<FlashProgAPI*>(m_progapi_p); }

void KSAlgorithm::ProgApiPtrSet(ProgAPI* api)
{
    m_progapi_p = api;
    if (APITypeGet() == AlgorithmTypes::PROG_API_FLASH) LM_Phapi::LMRegisterAPI(dynamic_cast<FlashProgAPI*>(api));
}

int KSAlgorithm::Initialize()
{
    FlashProgAPI* host = HostOf();
    // Without a host the addresses stay as they were and the result is still 0.
    if (!host) return 0;
    m_dev_base_p = host->DevBaseAddrGet();
    m_gang_base_p = host->GangSktBaseAddrGet();
    m_dev_base_p2 = m_dev_base_p;
    m_gang_base_p2 = m_gang_base_p;
    m_dev_base_p3 = m_dev_base_p;
    m_gang_base_p3 = m_gang_base_p;
    m_compare_data_p = host->CompareDataAddrGet();
    m_compare_mask_p = host->CompareMaskAddrGet();
    dbgprintf("KSAlgorithm Initialized\n");
    return 0;
}

const DEVPARMS* KSAlgorithm::GetDevParms() { return m_devparms_p; }
const DEVPINS* KSAlgorithm::GetDevPins() { return m_devpins_p; }
std::uint32_t KSAlgorithm::AlgoTypeGet() { return m_algo_type; }
AlgorithmTypes::PROG_API_TYPE_E KSAlgorithm::APITypeGet() { return m_api_type; }

int KSAlgorithm::PowerUp()
{
    FlashProgAPI* host = HostOf();
    host->Supply1Set(m_devparms_p->supply_1, true);
    host->Supply2Set(m_devparms_p->supply_2, true);
    return host->Supply3Set(m_devparms_p->supply_3, true);
}

int KSAlgorithm::PowerDown()
{
    FlashProgAPI* host = HostOf();
    host->Supply1Set(0, true);
    host->Supply2Set(0, true);
    return host->Supply3Set(0, true);
}

void KSAlgorithm::AlgorithmDestruct(KSAlgorithm* a)
{
    if (!a) return;
    switch (a->AlgoTypeGet() & 0xFFFF) {
    case 3:
    case 4:
    case 6:
        delete a;
        break;
    case 5:
    // Objects of these types may live in the LM_Phapi pool, where a plain delete would pass pool
    // memory to the heap. The kInPool bit above the 16-bit type tells the two apart.
    case 8:
    case 9: {
        // Finds the start of the complete object, which can differ from the base pointer. It has
        // to be taken while the object is alive, as dynamic_cast needs its type information.
        void* complete = dynamic_cast<void*>(a);
        if (a->KSAlgorithm::AlgoTypeGet() & kInPool) {
            dbgprintf("KSAlg Destruct: manual delete from LM_Phapi buffer\n");
            a->~KSAlgorithm();
            LM_Phapi::AlignedBufFree(complete);
        } else {
            delete a;
        }
        break;
    }
    default:
        break;
    }
}

FlashAlg::FlashAlg(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors)
    : KSAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_FLASH, AlgorithmTypes::PROG_API_FLASH),
      m_flash_progapi_p(nullptr), m_devsectors_p(sectors)
{
}

void FlashAlg::ProgApiPtrSet(ProgAPI* api)
{
    KSAlgorithm::ProgApiPtrSet(api);
    m_flash_progapi_p = dynamic_cast<FlashProgAPI*>(api);
}

const DEVSECTORS* FlashAlg::GetDevSectors() { return m_devsectors_p; }
std::uint32_t FlashAlg::GetNumSectors() { return m_devparms_p->num_sectors; }

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
{
    // Cleared even for a supported query, so the answer lies in the return value alone.
    if (out) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
}
