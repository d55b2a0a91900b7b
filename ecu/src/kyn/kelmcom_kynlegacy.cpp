#include "kyn/kelmcom_kynlegacy.h"

#include <array>

namespace kelmcom {

namespace {

// V2.00 to V3.13 are read; V3.06 and V3.09 to V3.12 are written by their own writers (V3.13 by
// the current one).
constexpr std::array<LegacyKynBody, 15> Bodies{{
    {0, nullptr, nullptr, true, false},
    {1, nullptr, nullptr, true, false},
    {2, nullptr, nullptr, true, false},
    {3, nullptr, nullptr, true, false},
    {4, nullptr, nullptr, true, false},
    {5, nullptr, nullptr, true, false},
    {6, nullptr, nullptr, true, false},
    {7, nullptr, nullptr, true, true},
    {8, nullptr, nullptr, true, false},
    {9, nullptr, nullptr, true, false},
    {10, nullptr, nullptr, true, true},
    {11, nullptr, nullptr, true, true},
    {12, nullptr, nullptr, true, true},
    {13, nullptr, nullptr, true, true},
    {14, nullptr, nullptr, true, false},
}};

} // namespace

std::span<const LegacyKynBody> legacyKynBodies() noexcept
{
    return Bodies;
}

const LegacyKynBody* legacyKynBody(int version) noexcept
{
    for (const LegacyKynBody& body : Bodies)
        if (body.version == version)
            return &body;
    return nullptr;
}

} // namespace kelmcom
