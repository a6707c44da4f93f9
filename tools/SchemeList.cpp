/*
 * Gets the scheme list by letting the registry print to the debug console and parsing that text,
 * so the parser must change together with the printed format.
 */
#include "SchemeList.h"

#include <cstdlib>
#include <sstream>

#include "BadBlockMgr.h"
#include "ose.h"

namespace nandjob {

namespace {

std::string Trim(const std::string& s)
{
    std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// The registry's own listing, read back from the debug console: its lines are
// "    <name padded to 30>\tID=0x<hex>  FileName=<file>".
std::vector<SchemeEntry> RegisteredSchemes()
{
    // Earlier console text would be parsed as entries if it matched, so it is dropped first;
    // whatever the console held is lost.
    ose::ConsoleClear();
    BadBlockMgr::GetAllBBSchemes();
    std::istringstream listing(ose::ConsoleText());
    ose::ConsoleClear();
    std::vector<SchemeEntry> entries;
    std::string line;
    while (std::getline(listing, line)) {
        std::size_t id_at = line.find("\tID=0x"), file_at = line.find("  FileName=");
        SchemeEntry e;
        if (id_at == std::string::npos || file_at == std::string::npos || file_at < id_at) {
            if (line.find("Error querying") == std::string::npos) continue;  // the heading
            e.answered = false;
            e.name = Trim(line);
        } else {
            e.name = Trim(line.substr(0, id_at));
            // Skips the 6 characters of "\tID=0x"; strtoul stops at the blank after the digits, so
            // "1F  FileName=" gives 31.
            e.id = static_cast<std::uint32_t>(std::strtoul(line.c_str() + id_at + 6, nullptr, 16));
            e.file = Trim(line.substr(file_at + 11));
        }
        entries.push_back(e);
    }
    return entries;
}

}  // namespace nandjob
