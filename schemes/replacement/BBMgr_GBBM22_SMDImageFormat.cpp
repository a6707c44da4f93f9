// "GBBM v2.2 for SMD Image Format": GBBM v2.2 as Gbbm22Scheme.h lays it out.
#include "Gbbm22Scheme.h"

namespace {

const gbbm::Gbbm22Variant kSmdImageFormat = {"BBMgr_GBBM22_SMDImageFormat", "BBMgr_GBBM22_SMDImageFormat::ctor\n",
                                             "BBMgr_GBBM22_SMDImageFormat: dtor\n", false};

}  // namespace

class BBMgr_GBBM22_SMDImageFormat : public gbbm::Gbbm22Scheme {
public:
    explicit BBMgr_GBBM22_SMDImageFormat(BB_SCHEME_CTOR_PARAMS) : Gbbm22Scheme(kSmdImageFormat, BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_GBBM22_SMDImageFormat>(params);
    }
};

BB_SCHEME_REGISTER(BBMgr_GBBM22_SMDImageFormat::Construct, "GBBM v2.2 for SMD Image Format", 95);
