// AddressIndex and AddressRangeSet: which ECU objects lie in an address range, and a normalised
// set of address ranges that can be merged and subtracted. Both key an address as the 16-bit
// extension above the 32-bit address (extension << 48 | address) and treat a data reference
// as the right-open key range [key, key + size).
#pragma once

#include "base/kelmcom_dataref.h"

#include <boost/container/small_vector.hpp>
#include <boost/icl/interval_map.hpp>

#include <cstdint>
#include <vector>

namespace kelmcom {

class EcuObject;
class Kyn;

class AddressIndex
{
public:
    // Sorted by object identity, each object once.
    using Objects = std::vector<EcuObject*>;

    // Nothing for a reference of size 0 or without an address.
    void add(const DataRef& reference, EcuObject* object);
    // By the object's reference without a calibration.
    void addObject(EcuObject* object);
    // Every ECU object of every item list of the document.
    void build(const Kyn& document);
    // Adds to result every object overlapping the reference; objects already there stay.
    void query(const DataRef& reference, Objects& result) const;
    void clear() { m_map.clear(); }
    bool empty() const { return m_map.empty(); }

private:
    // The objects of one segment, sorted, each once; segments hold one or two objects as a
    // rule, so they live in place and a split of a segment copies no heap memory.
    class ObjectSet
    {
    public:
        ObjectSet() = default;
        explicit ObjectSet(EcuObject* object) { m_objects.push_back(object); }
        // Union, as the interval map joins the values of overlapping segments.
        ObjectSet& operator+=(const ObjectSet& other);
        bool operator==(const ObjectSet& other) const { return m_objects == other.m_objects; }
        auto begin() const { return m_objects.begin(); }
        auto end() const { return m_objects.end(); }

    private:
        boost::container::small_vector<EcuObject*, 2> m_objects;
    };

    using Map = boost::icl::interval_map<std::uint64_t, ObjectSet>;
    Map m_map;
};

class AddressRangeSet
{
public:
    struct Entry
    {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
        std::uint16_t extension = 0;

        std::uint64_t key() const noexcept { return (std::uint64_t{extension} << 48) | address; }
        std::uint64_t endKey() const noexcept { return key() + size; }
        bool operator==(const Entry&) const = default;
    };

    // An empty range inserts, overlaps and removes nothing.
    void insert(std::uint32_t address, std::uint32_t size, std::uint16_t extension = 0);
    // Joins overlapping and touching entries; insert leaves the set coalesced.
    void coalesce();
    bool overlaps(std::uint32_t address, std::uint32_t size, std::uint16_t extension = 0) const;
    void remove(std::uint32_t address, std::uint32_t size, std::uint16_t extension = 0);

    const std::vector<Entry>& entries() const noexcept { return m_entries; }
    bool empty() const noexcept { return m_entries.empty(); }
    void clear() noexcept { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace kelmcom
