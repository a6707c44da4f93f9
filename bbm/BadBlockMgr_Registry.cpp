// The scheme registry: one table of query functions, filled by the scheme
// files' static initialisers, listed at Initialize and searched by unique ID.
//
// The table is kept in the registry's published order of unique IDs, so the
// listing does not depend on the order in which the build links the scheme
// files.  Everything here is constant-initialised plain data: a scheme that
// registers before this file's own initialisers have run finds it ready.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "ose.h"

namespace {

const char kFile[] = "BadBlockMgr";
const char kDefaultKey[] = "Bad block handling type";

constexpr int kMaxEntries = 256;

// The unique IDs of the registered schemes, in listing order.
constexpr std::uint32_t kSchemeOrder[] = {
    0,   1,   53,  72,  11,  33,  28,  39,  51,  60,  16,  21,  54,  65,  66,  6,   26,  9,   88,  84,  93,  94,
    116, 114, 115, 98,  95,  107, 108, 112, 120, 111, 76,  105, 99,  127, 129, 134, 23,  56,  138, 176, 186, 140,
    141, 142, 149, 150, 43,  152, 136, 153, 139, 156, 157, 160, 77,  166, 173, 174, 146, 181, 86,  177, 197, 184,
    183, 190, 192, 201, 206, 203, 208, 209, 172, 178, 148, 210, 212, 213, 214, 215, 217, 169, 220, 219, 182, 222,
    221, 225, 227, 230, 233, 185, 232, 236, 237, 231, 238, 240, 242, 243, 118, 244, 218, 247, 248, 251, 249, 234,
};
constexpr int kKnownSchemes = static_cast<int>(sizeof kSchemeOrder / sizeof kSchemeOrder[0]);
static_assert(kKnownSchemes == 110, "the registry lists 110 schemes");

BadBlockMgr::BBQueryFunc BBQ_Ptrs[kMaxEntries];
int BBQ_Rank[kMaxEntries];
int iNumBBQEntries = 0;

// The place of a scheme in the listing; IDs outside the published order
// (and entries that give none) come after all of them.
int RankOf(BadBlockMgr::BBQueryFunc query)
{
    std::uintptr_t id = 0;
    if (query && query(BadBlockMgr::BB_QUERY_ID, &id))
        for (int r = 0; r < kKnownSchemes; ++r)
            if (kSchemeOrder[r] == id) return r;
    return kKnownSchemes;
}

bool Ask(BadBlockMgr::BBQueryFunc query, BadBlockMgr::BB_SUPPORT_QUERY_E question, std::uintptr_t* answer)
{
    return query(question, answer);
}

bool FindById(std::uint32_t id, BadBlockMgr::BBQueryFunc* found)
{
    for (int i = 0; i < iNumBBQEntries; ++i) {
        std::uintptr_t value = 0;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BadBlockMgr::BB_QUERY_ID, &value) && value == id) {
            *found = BBQ_Ptrs[i];
            return true;
        }
    }
    return false;
}

// The debug console takes lines of up to 1023 characters a call.
void PrintLong(const char* text)
{
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length; at += 512) {
        int n = static_cast<int>(length - at < 512 ? length - at : 512);
        dbgprintf("%.*s", n, text + at);
    }
}

// Messages are cut at 100 bytes.
struct Message {
    char text[100];
};
Message MessageOf(const char* format, const char* name, unsigned value = 0)
{
    Message m;
    int n = std::snprintf(m.text, sizeof m.text, format, name, value);
    if (n < 0) m.text[0] = '\0';
    return m;
}

[[noreturn]] void RaiseFor(BadBlockMgr::BB_SCHEME_PARAMS* params, std::uint16_t line, const char* message)
{
    if (params && params->flashapi_p) params->flashapi_p->ExceptionThrow(553, line, kFile, message);
    ExcErrorMsg(553, line, kFile, message);
}

}  // namespace

int BadBlockMgr::AddBBScheme(BBQueryFunc query)
{
    if (iNumBBQEntries >= kMaxEntries) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    int rank = RankOf(query);
    int at = iNumBBQEntries;
    while (at > 0 && BBQ_Rank[at - 1] > rank) {
        BBQ_Ptrs[at] = BBQ_Ptrs[at - 1];
        BBQ_Rank[at] = BBQ_Rank[at - 1];
        --at;
    }
    BBQ_Ptrs[at] = query;
    BBQ_Rank[at] = rank;
    return ++iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes()
{
    constexpr std::size_t kBufferSize = 2048;
    constexpr std::size_t kLineSize = 200;
    constexpr std::size_t kFlushAt = 1024;
    std::unique_ptr<char[]> text(new char[kBufferSize]);
    std::strcpy(text.get(), "Registered Bad Blocking schemes are:\n");

    for (int i = 0; i < iNumBBQEntries; ++i) {
        BBQueryFunc query = BBQ_Ptrs[i];
        if (!query) ExcErrorMsg(32, __LINE__, kFile, "assert failed: fpQuery!=NULL");
        std::uintptr_t name = 0, id = 0, file = 0, ctor = 0;
        bool answered = Ask(query, BB_QUERY_NAME, &name) && Ask(query, BB_QUERY_ID, &id) &&
                        Ask(query, BB_QUERY_FILENAME, &file) && Ask(query, BB_QUERY_CTOR, &ctor);
        char line[kLineSize];
        if (answered && name && file)
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                          reinterpret_cast<const char*>(name), static_cast<unsigned>(id),
                          reinterpret_cast<const char*>(file));
        else
            std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
        std::strcat(text.get(), line);
        if (std::strlen(text.get()) >= kFlushAt) {
            PrintLong(text.get());
            text[0] = '\0';
        }
    }
    if (text[0]) PrintLong(text.get());
    return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* key)
{
    char name[100];
    std::snprintf(name, sizeof name, "%s", key ? key : kDefaultKey);
    FlashProgAPI* api = params ? params->flashapi_p : nullptr;

    std::uint32_t value = 0;
    if (!api || !api->SFValueGet(name, &value))
        RaiseFor(params, __LINE__, MessageOf("Missing parameter: %s", name).text);

    BBQueryFunc query = nullptr;
    if (!FindById(value, &query))
        RaiseFor(params, __LINE__, MessageOf("Unsupported %s ID=0x%2X", name, value).text);

    std::uintptr_t display = 0;
    if (!query(BB_QUERY_NAME, &display) || !display)
        RaiseFor(params, __LINE__, "Error querying BadBlocking Scheme");
    char line[160];
    std::snprintf(line, sizeof line, "Bad blocking scheme = %s", reinterpret_cast<const char*>(display));
    api->EvtLogPost(line);

    std::uintptr_t ctor = 0;
    if (!query(BB_QUERY_CTOR, &ctor) || !ctor) RaiseFor(params, __LINE__, "Error constructing BadBlocking Scheme");
    return reinterpret_cast<BBSchemeCtor>(ctor)(params);
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFunc* query)
{
    *query = nullptr;
    return FindById(static_cast<std::uint32_t>(id), query);
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFunc query, const char** name)
{
    *name = nullptr;
    std::uintptr_t answer = 0;
    if (!query || !query(BB_QUERY_NAME, &answer)) return false;
    *name = reinterpret_cast<const char*>(answer);
    return *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFunc query, BB_SCHEME_PARAMS* params, BadBlockMgr** scheme)
{
    std::uintptr_t ctor = 0;
    if (!query || !query(BB_QUERY_CTOR, &ctor) || !ctor) return false;
    *scheme = reinterpret_cast<BBSchemeCtor>(ctor)(params);
    return true;
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E)
{
    void* block = LM_Phapi::AlignedBufGet(static_cast<unsigned>(size));
    if (!block) throw std::bad_alloc();  // only without a host, which would have raised 31
    return block;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }

void BadBlockMgr::DeleteObj()
{
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}

#if !defined(NAND_REAL_HW)
namespace {
BadBlockMgr::BBQueryFunc SavedPtrs[kMaxEntries];
int SavedRank[kMaxEntries];
int SavedEntries = -1;
}  // namespace

void BadBlockMgr::RegistrySaveForSimulation()
{
    std::memcpy(SavedPtrs, BBQ_Ptrs, sizeof BBQ_Ptrs);
    std::memcpy(SavedRank, BBQ_Rank, sizeof BBQ_Rank);
    SavedEntries = iNumBBQEntries;
}

void BadBlockMgr::RegistryRestoreForSimulation()
{
    if (SavedEntries < 0) return;
    std::memcpy(BBQ_Ptrs, SavedPtrs, sizeof BBQ_Ptrs);
    std::memcpy(BBQ_Rank, SavedRank, sizeof BBQ_Rank);
    iNumBBQEntries = SavedEntries;
}

int BadBlockMgr::RegistryEntriesForSimulation() { return iNumBBQEntries; }

void BadBlockMgr::RegistryHideForSimulation(std::uint32_t id)
{
    int kept = 0;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        std::uintptr_t value = 0;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BB_QUERY_ID, &value) && value == id) continue;
        BBQ_Ptrs[kept] = BBQ_Ptrs[i];
        BBQ_Rank[kept] = BBQ_Rank[i];
        ++kept;
    }
    for (int i = kept; i < iNumBBQEntries; ++i) BBQ_Ptrs[i] = nullptr;
    iNumBBQEntries = kept;
}
#endif
