// Linear conversions between the units of one quantity. A unit defined relative to another
// unit is reached through the quantity's unit graph; everything else goes through the
// absolute pairs against the root unit. Callers compare results bit for bit (stored values
// and checks rely on it), so this code is compiled without floating-point contraction.
#pragma once

#include "units/kelm_units.h"

#include <cstdint>
#include <vector>

namespace kelm::units {

// m exactly 1 and c exactly 0 (a negative zero offset counts).
bool isIdentity(const ConversionPair& pair);
// The identity stays the identity; a zero factor is taken as 1, so nothing divides by it.
ConversionPair inverse(const ConversionPair& pair);
// first, then second: x -> second(first(x)).
ConversionPair compose(const ConversionPair& first, const ConversionPair& second);

ConversionPair absolutePair(const Unit& unit);
ConversionPair relativePair(const Unit& unit);

// from and to are units of quantity. Fills out and returns true; a relative unit on either
// side builds the quantity's graph, which throws on broken links (see UnitGraph).
bool convertUnits(const UnitQuantity& quantity, const Unit& from, const Unit& to, ConversionPair& out);

// The units of one quantity as a tree under the root unit, built for one conversion. Each
// unit hangs on its rel unit, or on the root when rel is empty; links that form a ring
// cut off from the root are kept as they are and reported by pathConversion.
class UnitGraph
{
public:
    static constexpr std::uint32_t Unvisited = 0xFFFFFFFF;

    struct Node
    {
        Node* parent = nullptr;        // the root is its own parent
        Node* firstChild = nullptr;    // children in the reverse of their row order
        Node* nextSibling = nullptr;
        const Unit* unit = nullptr;
        std::uint32_t distance = 0;    // hops to the target of the current search
    };

    // Throws kelm::Exception when the quantity has no unit with m 1, c 0 and no rel, or
    // when a rel names no unit of the quantity.
    explicit UnitGraph(const UnitQuantity& quantity);
    // Nodes point at each other inside m_nodes.
    UnitGraph(const UnitGraph&) = delete;
    UnitGraph& operator=(const UnitGraph&) = delete;

    // False, out unchanged, when either unit is not one of this graph's (by address).
    // Otherwise out is replaced by the conversion along the path.
    bool convert(const Unit& from, const Unit& to, ConversionPair& out);
    // Depth first: gives every node reachable from p without passing stop its hop count.
    // A distance only ever decreases, so the recursion is bounded by the number of units.
    void relax(Node& p, const Node& stop);
    // Walks from down the distances that relax left, composing into out. A walk of more
    // than N + 1 steps (a ring cut off from to) throws kelm::Exception; out then holds the
    // steps taken so far.
    void pathConversion(const Node& from, const Node& to, ConversionPair& out) const;

    const std::vector<Node>& nodes() const { return m_nodes; }
    const Node& root() const { return *m_root; }

private:
    Node* nodeOf(const Unit& unit);

    std::vector<Node> m_nodes;
    Node* m_root = nullptr;
};

} // namespace kelm::units
