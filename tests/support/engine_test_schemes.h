// Registering test schemes for the engine's tests: a scheme class with a
// static kName and the base's constructors goes into the registry under an
// ID for the life of a Registration; the registry is restored afterwards.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace e2 {

template <class Scheme, std::uint32_t Id>
bool QueryTestScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, std::uintptr_t* answer)
{
    switch (question) {
    case BadBlockMgr::BB_QUERY_NAME:
        *answer = reinterpret_cast<std::uintptr_t>(Scheme::kName);
        return true;
    case BadBlockMgr::BB_QUERY_ID:
        *answer = Id;
        return true;
    case BadBlockMgr::BB_QUERY_FILENAME:
        *answer = reinterpret_cast<std::uintptr_t>("tests/support/engine_test_schemes");
        return true;
    case BadBlockMgr::BB_QUERY_CTOR:
        *answer = reinterpret_cast<std::uintptr_t>(&BadBlockMgr::ConstructInPool<Scheme>);
        return true;
    default:
        return false;
    }
}

class Registration {
public:
    template <class Scheme, std::uint32_t Id>
    static Registration Of()
    {
        BadBlockMgr::RegistrySaveForSimulation();
        BadBlockMgr::AddBBScheme(&QueryTestScheme<Scheme, Id>);
        return Registration();
    }
    Registration(Registration&& other) noexcept : m_active(other.m_active) { other.m_active = false; }
    ~Registration()
    {
        if (m_active) BadBlockMgr::RegistryRestoreForSimulation();
    }

private:
    Registration() = default;
    bool m_active = true;
};

// Scheme IDs no registered scheme uses.
constexpr std::uint32_t kMarkingSchemeId = 0xE201;
constexpr std::uint32_t kZeroFillSchemeId = 0xE202;
constexpr std::uint32_t kPreProgSchemeId = 0xE203;
constexpr std::uint32_t kDisturbSchemeId = 0xE204;
constexpr std::uint32_t kPerSocketSchemeId = 0xE205;
constexpr std::uint32_t kUnplacedSchemeId = 0xE206;
constexpr std::uint32_t kLogicalEraseSchemeId = 0xE207;
constexpr std::uint32_t kAllowanceSchemeId = 0xE208;

}  // namespace e2
