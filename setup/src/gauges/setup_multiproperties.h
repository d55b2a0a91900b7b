// The property set the editor shows for several gauges at once: a page's multi-selection or
// a group's members. Entries are weak proxies of another set's properties, or multi
// properties that read and write one property across several gauges. The set is rebuilt,
// never patched.
#pragma once

#include "core/kelm_signal.h"
#include "model/kelm_properties.h"

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class Gauge;

class MultiProperties final : public kelm::Properties
{
public:
    explicit MultiProperties(kelm::UndoTarget* undoTarget = nullptr);
    ~MultiProperties() override;

    // Each of the three announces the model's rebuilt once its entries are in place, so that
    // the forms and grids showing the model build their rows again.
    // Nothing selected: proxies of base; one gauge: proxies of its set; more: the properties
    // every selected gauge carries exactly once, as multi properties.
    void setSelection(kelm::Properties& base, std::span<Gauge* const> selection);
    // Proxies of own, then the members' properties that agree in value, as multi properties;
    // layout rows and the name are never merged, and a row only some members carry acts on
    // those.
    void setGroup(kelm::Properties& own, std::span<kelm::Properties* const> children);
    // Drops the source connections and every entry.
    void clear();
    // Reads every entry's value again and tells its listeners (the views showing it).
    // kelm::ObjectExpiredException when the owner of a merged entry is gone.
    void refresh();

    // A source set that contributed proxies changed; the owner rebuilds.
    kelm::Signal<> sourcesChanged;

private:
    struct Entry
    {
        std::size_t firstAppearance = 0;
        std::vector<kelm::RCPtr<kelm::Property>> properties;
        std::shared_ptr<kelm::PropertyDescription> descriptor;
    };
    // (category key, property key), compared as UTF-8.
    using Key = std::pair<std::string, std::string>;

    void dropEntries();
    void addProxies(kelm::Properties& source);
    void collect(kelm::Properties& source, std::map<Key, Entry>& table, std::size_t& counter);
    void addMerged(std::map<Key, Entry>& table);
    bool hasKey(const kelm::String& key) const;

    std::vector<kelm::SignalConnection> m_connections;
};
