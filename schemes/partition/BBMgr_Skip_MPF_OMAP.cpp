// "Qualcomm Multiple Partition style", second entry: the QMP partition
// scheme with a special mark table whose length follows the page's main
// area (16, 64 or 224 entries for 512, 2048 or 4096 main bytes).
#include "QmpPartitionScheme.h"
#include "ose.h"

class BBMgr_Skip_MPF_OMAP : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MPF_OMAP>(params); }

    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeQmp("BBMgr_Skip_MPF_OMAP", MarkTableEntries());
    }

    ~BBMgr_Skip_MPF_OMAP() override { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

private:
    std::uint32_t MarkTableEntries() const
    {
        switch (m_mainarea_sz_bytes) {
        case 512: return 16;
        case 2048: return 64;
        case 4096: return 224;
        default: return m_spare_sz_bytes;  // other pages: one entry per spare byte, as ID 26
        }
    }
};

BB_SCHEME_REGISTER(BBMgr_Skip_MPF_OMAP::Construct, "Qualcomm Multiple Partition style", 217);
