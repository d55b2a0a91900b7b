/*
 * Maps a version index to the Kyn member functions that read and write that version's body.
 * transferBody looks up a row with legacyKynBody and calls its function pointers with the document
 * and the archive. The table is constant and shared by every lookup, so the row pointers stay
 * valid for the whole run.
 */
#include "kyn/kelmcom_kynlegacy.h"

#include "model/kelmcom_kyn.h"

#include <array>

namespace kelmcom {

namespace {

// Wraps a member function as a plain function so that a constexpr row can hold it. Body is a
// template argument, so each method gets its own wrapper.
template <bool (Kyn::*Body)(KynArchive&)>
bool call(Kyn& document, KynArchive& archive)
{
    return (document.*Body)(archive);
}

// V2.00 to V3.13 are read; V3.06 and V3.09 to V3.12 are written by their own writers (V3.13 by
// the current one).
constexpr std::array<LegacyKynBody, 15> Bodies{{
    {0, &call<&Kyn::readV200>, nullptr, true, false},
    {1, &call<&Kyn::readV300>, nullptr, true, false},
    {2, &call<&Kyn::readV301>, nullptr, true, false},
    {3, &call<&Kyn::readV302>, nullptr, true, false},
    {4, &call<&Kyn::readV303>, nullptr, true, false},
    {5, &call<&Kyn::readV304>, nullptr, true, false},
    {6, &call<&Kyn::readV305>, nullptr, true, false},
    {7, &call<&Kyn::readV306>, &call<&Kyn::writeV306>, true, true},
    {8, &call<&Kyn::readV307>, nullptr, true, false},
    {9, &call<&Kyn::readV308>, nullptr, true, false},
    {10, &call<&Kyn::readV309>, &call<&Kyn::writeV309>, true, true},
    {11, &call<&Kyn::readV310>, &call<&Kyn::writeV310>, true, true},
    {12, &call<&Kyn::readV311>, &call<&Kyn::writeV311>, true, true},
    {13, &call<&Kyn::readV312>, &call<&Kyn::writeV312>, true, true},
    {14, &call<&Kyn::readV313>, nullptr, true, false},
}};

} // namespace

std::span<const LegacyKynBody> legacyKynBodies() noexcept
{
    return Bodies;
}

// Null means no legacy body, as for index 16, and callers must test for it.
const LegacyKynBody* legacyKynBody(int version) noexcept
{
    for (const LegacyKynBody& body : Bodies)
        if (body.version == version)
            return &body;
    return nullptr;
}

} // namespace kelmcom
