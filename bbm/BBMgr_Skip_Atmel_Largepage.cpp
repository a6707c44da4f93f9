// A second registry entry for the skip scheme.
#include "BBMgr_Skip.h"

BB_SCHEME_REGISTER(BBMgr_Skip::Construct, "Skip with Atmel BBM Largepage", 181);
