/*
 * Turns two units into one linear map, y = m × x + c, and completes units whose absolute or
 * relative pair is still missing. UnitsModel::convert checks the quantity, convertInQuantity finds
 * both units in it, and convertUnits chooses between arithmetic on the absolute pairs and a
 * UnitGraph. The graph links units by rel, spreads hop counts outwards from the target and walks
 * from the source down those counts, composing one relative pair per hop. Neither way completes a
 * factor of 0, so resolveRelativeUnits has to run before such units are converted.
 */
#include "units/kelm_unitconversion.h"

#include "base/kelm_exception.h"

#include <cstddef>
#include <deque>

namespace kelm::units {

namespace {

bool isRootCandidate(const Unit& unit)
{
    return unit.m == 1.0 && unit.c == 0.0 && unit.rel.empty();
}

void pushChild(UnitGraph::Node& parent, UnitGraph::Node& child)
{
    child.nextSibling = parent.firstChild;
    parent.firstChild = &child;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pair arithmetic

bool isIdentity(const ConversionPair& pair)
{
    return pair.m == 1.0 && pair.c == 0.0;
}

ConversionPair inverse(const ConversionPair& pair)
{
    // The formula below would turn an offset of 0 into -0, so an identity is returned as it
    // stands.
    if (isIdentity(pair))
        return pair;
    const double m = pair.m == 0.0 ? 1.0 : pair.m;
    // Solves y = m × x + c for x: {2, 10} gives {0.5, -5}, which takes 16 back to 3.
    return {1.0 / m, -pair.c / m};
}

ConversionPair compose(const ConversionPair& first, const ConversionPair& second)
{
    // Order matters for the sign of a zero offset, which stored results keep.
    if (isIdentity(second))
        return first;
    if (isIdentity(first))
        return second;
    // Substitutes first into second: {2, 1} then {3, 4} gives {6, 7}, so 5 becomes 11 and then 37.
    return {second.m * first.m, second.m * first.c + second.c};
}

ConversionPair absolutePair(const Unit& unit)
{
    return {unit.m, unit.c};
}

ConversionPair relativePair(const Unit& unit)
{
    return {unit.rel_m, unit.rel_c};
}

bool convertUnits(const UnitQuantity& quantity, const Unit& from, const Unit& to, ConversionPair& out)
{
    if (!from.rel.empty() || !to.rel.empty()) {
        UnitGraph graph(quantity);
        return graph.convert(from, to, out);
    }
    // Source to root, then root to target: from {2, 10} to {4, 1} gives {2, -19}. Nothing of
    // quantity is read here, so this works without a root unit.
    out = compose(inverse(absolutePair(from)), absolutePair(to));
    return true;
}

// ---------------------------------------------------------------------------------------------
// UnitQuantity members that belong to conversion

const Unit* UnitQuantity::rootUnit() const
{
    const Unit* root = nullptr;
    for (const Unit& unit : units) {
        if (!isRootCandidate(unit))
            continue;
        // A built-in candidate is kept once found; a user one gives way to the first built-in one
        // after it.
        if (root == nullptr || (root->isUser && !unit.isUser))
            root = &unit;
    }
    return root;
}

bool UnitQuantity::resolveRelativeUnits()
{
    const Unit* const root = rootUnit();
    if (root == nullptr)
        return false;

    std::deque<Unit*> queue;
    // The queue holds addresses of rows, so units must not grow or shrink until the loop below
    // ends.
    for (Unit& unit : units) {
        if (unit.rel_m == 0.0 || unit.m == 0.0)
            queue.push_back(&unit);
    }
    const std::size_t queued = queue.size();
    // Units that wait on each other go round the queue; b × b takes are enough for any
    // chain of b units and stop a ring.
    std::size_t allowance = queued * queued;
    // With A waiting on B and B on C, queued in that order, A and B go back, C is completed, A
    // goes back again, then B and A are completed: 6 takes of the 9 allowed.
    while (!queue.empty() && allowance > 0) {
        --allowance;
        Unit& r = *queue.front();
        queue.pop_front();

        const Unit* s = findUnitById(r.rel);
        if (s == nullptr) {
            // A rel that names no unit leaves the queue with its factor still 0; an empty one
            // falls back to the root.
            if (!r.rel.empty())
                continue;
            s = root;
        }
        if (s->rel_m == 0.0 || s->m == 0.0) {
            queue.push_back(&r);
            continue;
        }
        // Either pair follows from the other through s. With s at {2, 0}, an absolute {6, 1} gives
        // the relative {3, 1}, and the relative {3, 1} gives the absolute {6, 1}.
        if (r.rel_m == 0.0) {
            const ConversionPair completed = compose(inverse(absolutePair(*s)), absolutePair(r));
            r.rel_m = completed.m;
            r.rel_c = completed.c;
        } else {
            const ConversionPair completed = compose(absolutePair(*s), relativePair(r));
            r.m = completed.m;
            r.c = completed.c;
        }
    }
    // True also when a ring or an unknown rel left some of the queued units incomplete.
    return queued != 0;
}

// ---------------------------------------------------------------------------------------------
// UnitsModel members that belong to conversion

bool UnitsModel::convert(const UnitID& from, const UnitID& to, ConversionPair& out) const
{
    // The texts are compared as given, so "q:a" and a bare "a" do not convert; resolve can fill in
    // the quantity beforehand.
    if (from.quantity != to.quantity)
        return false;
    return convertInQuantity(from.quantity, from, to, out);
}

bool UnitsModel::convertInQuantity(const String& quantityId, const UnitID& from, const UnitID& to,
                                   ConversionPair& out) const
{
    const UnitQuantity* const owner = quantity(quantityId);
    if (owner == nullptr)
        return false;
    // The quantity texts inside from and to are not consulted. Both units are taken from owner
    // itself because the graph recognises its units by address.
    const Unit* const fromUnit = owner->findUnit(from.unit);
    const Unit* const toUnit = owner->findUnit(to.unit);
    if (fromUnit == nullptr || toUnit == nullptr)
        return false;
    return convertUnits(*owner, *fromUnit, *toUnit, out);
}

// ---------------------------------------------------------------------------------------------
// UnitGraph

UnitGraph::UnitGraph(const UnitQuantity& quantity) : m_nodes(quantity.units.size())
{
    // Every node knows its unit before any rel is looked up, so a unit may name a later row.
    for (std::size_t row = 0; row < m_nodes.size(); ++row)
        m_nodes[row].unit = &quantity.units[row];

    // The first candidate, user units included: unlike rootUnit, which prefers built-in ones.
    for (Node& node : m_nodes) {
        if (isRootCandidate(*node.unit)) {
            m_root = &node;
            break;
        }
    }
    if (m_root == nullptr) {
        throw Exception(
            translate(L"UnitGraph: Root (identity scaled) unit not defined for quantity '%1' (\"%2\")")
                .arg(quantity.id)
                .arg(quantity.displayName()));
    }

    for (Node& node : m_nodes) {
        const Unit& unit = *node.unit;
        if (unit.rel.empty()) {
            node.parent = m_root;
            // The root is left out of its own child list, which would otherwise link it to itself
            // as a sibling.
            if (&node != m_root)
                pushChild(*m_root, node);
            continue;
        }
        const UnitID relId(unit.rel, unit.id.quantity);
        Node* parent = nullptr;
        for (Node& candidate : m_nodes) {
            // Whole identifiers are compared, so a candidate with a qualifier does not match,
            // whereas resolveRelativeUnits goes by the unit text alone.
            if (candidate.unit->id == relId) {
                parent = &candidate;
                break;
            }
        }
        if (parent == nullptr) {
            throw Exception(translate(L"UnitGraph: Relative unit '%0' not found for quantity '%1' (\"%2\")")
                                .arg(relId.toString())
                                .arg(quantity.id)
                                .arg(quantity.displayName()));
        }
        node.parent = parent;
        pushChild(*parent, node);
    }
}

UnitGraph::Node* UnitGraph::nodeOf(const Unit& unit)
{
    for (Node& node : m_nodes) {
        if (node.unit == &unit)
            return &node;
    }
    return nullptr;
}

bool UnitGraph::convert(const Unit& from, const Unit& to, ConversionPair& out)
{
    Node* const fromNode = nodeOf(from);
    Node* const toNode = nodeOf(to);
    if (fromNode == nullptr || toNode == nullptr)
        return false;

    // Counts left by an earlier conversion on this graph would stop relax from spreading.
    for (Node& node : m_nodes)
        node.distance = Unvisited;
    toNode->distance = 0;
    relax(*toNode, *fromNode);

    out = ConversionPair{};
    pathConversion(*fromNode, *toNode, out);
    return true;
}

void UnitGraph::relax(Node& p, const Node& stop)
{
    // Nodes beyond stop may stay Unvisited: the walk starts at stop and moves towards the target.
    if (&p == &stop)
        return;
    const std::uint32_t d = p.distance + 1;
    if (p.parent != nullptr && p.parent->distance > d) {
        p.parent->distance = d;
        relax(*p.parent, stop);
    }
    for (Node* child = p.firstChild; child != nullptr; child = child->nextSibling) {
        if (child->distance > d) {
            child->distance = d;
            relax(*child, stop);
        }
    }
}

void UnitGraph::pathConversion(const Node& from, const Node& to, ConversionPair& out) const
{
    if (&from == &to)
        return;

    std::size_t stepsLeft = m_nodes.size() + 1;
    const Node* current = &from;
    while (current != &to) {
        if (stepsLeft == 0) {
            throw Exception(translate(L"UnitGraph::pathConversion: Infinite loop detected converting %0 to %1")
                                .arg(from.unit->id.toString())
                                .arg(to.unit->id.toString()));
        }
        --stepsLeft;

        // The constructor gives every node a parent, so next is never null.
        const Node* next = current->parent != nullptr ? current->parent : current->firstChild;
        bool upward = current->parent != nullptr;
        // Strictly smaller only: the parent wins a tie.
        for (const Node* child = current->firstChild; child != nullptr; child = child->nextSibling) {
            // In a ring cut off from the target every distance is Unvisited, so no child is
            // smaller and the walk follows parents round until its steps run out.
            if (child->distance < next->distance) {
                next = child;
                upward = false;
            }
        }
        // A relative pair leads from parent to child, so a step up needs its inverse. Between
        // siblings {2, 10} and {4, 1}, the step up gives {0.5, -5} and the step down makes it {2,
        // -19}.
        if (upward)
            out = compose(out, inverse(relativePair(*current->unit)));
        else
            out = compose(out, relativePair(*next->unit));
        current = next;
    }
}

} // namespace kelm::units
