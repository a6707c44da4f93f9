#include "SchemeList.h"

namespace nandjob {

std::vector<SchemeEntry> RegisteredSchemes() { return {}; }

}  // namespace nandjob
