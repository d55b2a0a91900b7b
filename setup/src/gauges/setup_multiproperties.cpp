/*
 * Rebuilds one property set out of others. Rows of a single source are wrapped in proxies; for
 * several sources, collect() groups rows by category and name, the caller strikes out groups that
 * do not qualify, and addMerged() turns the rest into multi properties. Changes in proxied sources
 * come back as sourcesChanged, and rebuilding is then up to the owner.
 */
#include "gauges/setup_multiproperties.h"

#include "gauges/setup_gauge.h"

#include "model/kelm_propertyweakproxy.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Never merged across a group's members: where each member sits, and its own name.
bool excludedFromGroup(const std::string& category, const std::string& key)
{
    return category == "layout" || key == "gauge/name";
}

kelm::String categoryKey(const kelm::PropertyDescription* descriptor)
{
    return descriptor != nullptr && descriptor->category ? descriptor->category->name : kelm::String();
}

} // namespace

MultiProperties::MultiProperties(kelm::UndoTarget* undoTarget) : kelm::Properties(undoTarget) {}

MultiProperties::~MultiProperties()
{
    for (kelm::SignalConnection& connection : m_connections)
        connection.disconnect();
}

void MultiProperties::dropEntries()
{
    // Connections go first, so nothing the sources report while the lists are emptied reaches this
    // set. Emitting rebuilt is left to the callers.
    for (kelm::SignalConnection& connection : m_connections)
        connection.disconnect();
    m_connections.clear();
    flatList().clear();
    model().clear();
}

void MultiProperties::clear()
{
    dropEntries();
    model().rebuilt.emit();
}

void MultiProperties::refresh()
{
    // A copy: a listener may rebuild the set while it is told.
    const auto rows = flatList().rows();
    for (const std::shared_ptr<kelm::FlatProperty>& row : rows) {
        if (!row->property)
            continue;
        // The text is read for its effect alone: a merged entry whose owner is gone throws here,
        // before its listeners are told.
        static_cast<void>(row->property->valueText());
        row->property->notifyChanged();
    }
}

bool MultiProperties::hasKey(const kelm::String& key) const
{
    auto& rows = const_cast<MultiProperties*>(this)->flatList().rows();
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::shared_ptr<kelm::FlatProperty>& row) { return row->property->name() == key; });
}

void MultiProperties::addProxies(kelm::Properties& source)
{
    // A copy: adding to this set never touches the source, but the source's rows are shared.
    const auto rows = source.flatList().rows();
    for (const std::shared_ptr<kelm::FlatProperty>& row : rows) {
        // The first row with a given name wins; later ones of that name are skipped.
        if (!row->property || hasKey(row->property->name()))
            continue;
        add(kelm::makeRC<kelm::PropertyWeakProxy>(row->property.get()), row->descriptor);
    }
    // Only proxied sources are listened to; collect() makes no connection.
    m_connections.emplace_back(source.flatList().changed.connect(
        this, [this](const kelm::ModelSelection&, const kelm::Model*) { sourcesChanged.emit(); }));
}

void MultiProperties::collect(kelm::Properties& source, std::map<Key, Entry>& table, std::size_t& counter)
{
    for (const std::shared_ptr<kelm::FlatProperty>& row : source.flatList().rows()) {
        if (!row->property || (row->descriptor && row->descriptor->noMultiEdit()))
            continue;
        // The counter runs on across sources. With rows x, y in one gauge and y, z in the next, x
        // gets 0, y keeps 1 and z gets 3, so merged rows follow the first gauge's order with
        // additions behind.
        Entry& entry = table[Key(categoryKey(row->descriptor.get()).toUtf8(), row->property->name().toUtf8())];
        if (entry.properties.empty()) {
            entry.firstAppearance = counter;
            entry.descriptor = row->descriptor;
        }
        entry.properties.push_back(row->property);
        ++counter;
    }
}

void MultiProperties::addMerged(std::map<Key, Entry>& table)
{
    // The table is ordered by category and name, so its entries are sorted back into order of
    // appearance. The pointers stay valid because the table is not changed meanwhile.
    std::vector<Entry*> ordered;
    for (auto& [key, entry] : table)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->firstAppearance < b->firstAppearance; });
    for (Entry* entry : ordered) {
        std::vector<kelm::Property*> members;
        for (const kelm::RCPtr<kelm::Property>& p : entry->properties)
            members.push_back(p.get());
        // The first member builds the multi property for all of them; a null result leaves the row
        // out.
        kelm::RCPtr<kelm::Property> multi = entry->properties.front()->makeMultiProperty(members);
        if (multi)
            add(std::move(multi), entry->descriptor);
    }
}

void MultiProperties::setSelection(kelm::Properties& base, std::span<Gauge* const> selection)
{
    dropEntries();
    if (selection.empty()) {
        addProxies(base);
    } else if (selection.size() == 1) {
        addProxies(selection.front()->properties());
    } else {
        std::map<Key, Entry> table;
        std::size_t counter = 0;
        for (Gauge* gauge : selection)
            collect(gauge->properties(), table, counter);
        // Values are not compared here, so a row stays even when the gauges differ. With three
        // gauges selected, a key collected twice is dropped.
        std::erase_if(table, [&](const auto& item) { return item.second.properties.size() != selection.size(); });
        addMerged(table);
    }
    flatList().emitReset();
    model().rebuilt.emit();
}

void MultiProperties::setGroup(kelm::Properties& own, std::span<kelm::Properties* const> children)
{
    dropEntries();
    addProxies(own);
    if (!children.empty()) {
        std::map<Key, Entry> table;
        std::size_t counter = 0;
        for (kelm::Properties* child : children)
            collect(*child, table, counter);
        std::erase_if(table, [](const auto& item) {
            const Entry& entry = item.second;
            if (excludedFromGroup(item.first.first, item.first.second))
                return true;
            const kelm::Property* first = entry.properties.front().get();
            // One differing member is enough to drop the row: flash values true, true, false
            // remove it. The type is tested first, so hasSameValue() only meets a property of the
            // same class. A key found in one child alone is compared only with itself.
            return !std::all_of(entry.properties.begin(), entry.properties.end(),
                                [first](const kelm::RCPtr<kelm::Property>& p) {
                                    const kelm::Property& property = *p;
                                    return typeid(property) == typeid(*first) && property.hasSameValue(first);
                                });
        });
        addMerged(table);
    }
    flatList().emitReset();
    model().rebuilt.emit();
}
