// Whether a channel's sensor is still the library sensor it was copied from, and the range a
// predefined channel gives its sensor.
//
// A copy of a library sensor is compared with the library entry value by value and child by
// child, apart from what every copy changes: its own VID_UUID_STR and the TID_NOTES children
// that carry the entry's description, both at the top level only.
#pragma once

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <vector>

class SetupItem;

class LibrarySensorMatcher
{
public:
    // The library item is not owned; it must stay alive while the matcher is used.
    explicit LibrarySensorMatcher(OB5_Item libraryItem) : m_libraryItem(libraryItem) {}

    // valuesEqualIgnoringUuid, then childrenEqualIgnoringNotes.
    bool matches(SetupItem& sensor);

    // The same value ids in the same order; texts equal as decoded text, other values byte
    // for byte at the same stored size.
    bool valuesEqual(SetupItem& setupItem, OB5_Item libraryItem);
    // valuesEqual against the library item with VID_UUID_STR left out of both lists.
    bool valuesEqualIgnoringUuid(SetupItem& sensor);

    // The same child type ids in the same order, then childrenOfTypesEqual.
    bool childrenEqual(SetupItem& setupItem, OB5_Item libraryItem);
    // childrenEqual against the library item with TID_NOTES left out of both type lists; the
    // levels below are compared in full.
    bool childrenEqualIgnoringNotes(SetupItem& sensor);
    // For each type id: as many children on both sides, the k-th of each with equal values
    // and equal children.
    bool childrenOfTypesEqual(const std::vector<std::uint16_t>& typeIds, SetupItem& setupItem, OB5_Item libraryItem);

private:
    bool valueListsEqual(SetupItem& setupItem, std::vector<std::uint16_t> setupIds, OB5_Item libraryItem,
                         std::vector<std::uint16_t> libraryIds);
    bool valueEqual(SetupItem& setupItem, OB5_Item libraryItem, std::uint16_t vid);

    OB5_Item m_libraryItem;
    // Reused for every value compared.
    std::vector<std::uint8_t> m_storageBuffer;
    std::vector<std::uint8_t> m_setupBuffer;
};

// The optional range of a predefined channel's definition.
struct PredefinedSensorRange
{
    bool present = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

// With a range: VID_MIN and VID_MAX of the sensor's storage item each set where it holds none;
// values already there stay.
void applyPredefinedSensorRange(const PredefinedSensorRange& range, OB5_Item sensor);
