#include "document/setup_node.h"

#include "document/setup_setup.h"
#include "document/setup_uniquename.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "model/kelm_undohandler.h"

#include <obsidia5/obsidia5_walks.h>

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

// Marks the events of a history replay; the history executes only while it runs a command.
std::uint32_t replayMarked(const Setup* setup, std::uint32_t flags)
{
    const kelm::UndoHandler* history = setup ? setup->undoHandler() : nullptr;
    return history && history->isExecuting() ? flags | NODE_REPLAYED : flags;
}

// Posts inside a bracket. A node's events go only to its own setup's list, so a node whose
// held event has the flags already is not posted again: every write after the first to one
// item of an import, every insert after the first into one group, would merge into its
// event and change nothing. The setup's nesting check passed when the held event was
// posted, at the depth of now or deeper, since a deeper delivery empties the list first.
void postHeld(Setup& model, const SetupNodeEvent& event)
{
    if (!SetupNodeEventList::holdsWithFlags(*event.node(), event.flags()))
        model.postNodeEvent(event);
}

// Nodes released while another node is being destroyed; the outermost release drains it, so
// dropping a tree of any depth never recurses once per level. Most releases drop one leaf
// (a replaced reference record): its room is inline.
using Graveyard = boost::container::small_vector<kelm::RCPtr<SetupNode>, 8>;
thread_local Graveyard* t_graveyard = nullptr;

template <class Nodes>
void releaseNodes(Nodes& nodes) noexcept
{
    if (t_graveyard) {
        for (auto& node : nodes) {
            if (node)
                t_graveyard->push_back(std::move(node));
        }
        nodes.clear();
        return;
    }
    Graveyard graveyard;
    for (auto& node : nodes) {
        if (node)
            graveyard.push_back(std::move(node));
    }
    nodes.clear();
    t_graveyard = &graveyard;
    while (!graveyard.empty()) {
        kelm::RCPtr<SetupNode> last = std::move(graveyard.back());
        graveyard.pop_back();
        last.reset();
    }
    t_graveyard = nullptr;
}

std::int32_t storedCount(OB5_Item parent, std::uint16_t typeId)
{
    return parent ? std::max(OB5_getItemCount(parent, typeId), 0) : 0;
}

} // namespace

// ---- SetupNode ----

void SetupNode::dispatchEvent(const SetupNodeEvent& event)
{
    // Up the tree in a loop: a deep tree must not cost one stack frame per level. The node
    // being served is held, so a listener that drops it from the tree cannot free it here.
    kelm::RCPtr<SetupNode> node(this);
    while (node)
        node = node->deliverHere(event);
}

// ---- SetupGroupImpl ----

SetupGroupImpl::SetupGroupImpl(Setup* setup, SetupItemImpl* parent, std::uint16_t typeId)
    : m_typeId(typeId), m_setup(setup), m_parent(parent)
{
    if (m_setup) {
        const std::shared_ptr<SetupGroupRegistry>& registry = m_setup->groupRegistry();
        registry->add(*this, m_typeId);
        m_registry = registry;
    }
}

SetupGroupImpl::~SetupGroupImpl()
{
    unregister();
    // An item that somebody else still holds outlives this group: it gets a group of its own
    // that knows neither parent nor setup, so that it never reaches back into freed nodes.
    for (kelm::RCPtr<SetupItemImpl>& item : m_items) {
        if (item && item->refCount() > 1)
            item->adoptShellGroup();
    }
    releaseNodes(m_items);
}

Setup* SetupGroupImpl::setup() const
{
    if (!m_setup)
        throw kelm::InternalException(L"Invalid setup pointer");
    return m_setup;
}

kelm::RCPtr<SetupItem> SetupGroupImpl::parentItem() const
{
    return m_parent;
}

OB5_Item SetupGroupImpl::parentStorageItem() const
{
    if (m_parent)
        return m_parent->storageItem();
    return m_setup ? m_setup->storageRoot() : nullptr;
}

OB5_Item SetupGroupImpl::openStoredChild(std::int32_t index) const
{
    OB5_Item child = OB5_getItem(parentStorageItem(), m_typeId, index);
    if (!child || OB5_isItemDetached(child))
        throw kelm::InternalException(L"SetupGroupImpl::load openItem failure");
    return child;
}

void SetupGroupImpl::loadEntries(std::span<const OB5_Item> children, SetupLoadRoom& room, SetupNodeArena& arena)
{
    m_names.reset();
    // Entries appended into room made once, not cleared first and then filled in; a
    // failure leaves the group as long as the stored one, the entries not made empty, to be
    // filled on demand.
    const std::size_t size = children.size();
    m_items.clear();
    m_items.reserve(size);
    try {
        for (std::size_t i = 0; i < size; ++i) {
            const OB5_Item child = children[i];
            if (!child)
                throw kelm::InternalException(L"SetupGroupImpl::load openItem failure");
            m_items.emplace_back(new (arena) SetupItemImpl(this, child));
            room.pending.push_back(m_items.back().get());
        }
    } catch (...) {
        m_items.resize(size);
        throw;
    }
}

kelm::RCPtr<SetupItemImpl> SetupGroupImpl::implAt(std::int32_t index)
{
    if (static_cast<std::uint32_t>(index) >= m_items.size())
        return nullptr;
    kelm::RCPtr<SetupItemImpl>& entry = m_items[index];
    if (!entry)
        entry = kelm::makeRC<SetupItemImpl>(this, OB5_getItem(parentStorageItem(), m_typeId, index));
    return entry;
}

kelm::RCPtr<SetupItem> SetupGroupImpl::itemAt(std::int32_t index)
{
    return implAt(index);
}

kelm::RCPtr<SetupItem> SetupGroupImpl::insertAt(std::int32_t index)
{
    if (!m_parent || !m_parent->isAttached())
        return nullptr;
    Setup* model = setup();
    OB5_Item stored = model->storageInsertItem(*m_parent, m_typeId);
    if (!stored)
        return nullptr;
    const auto size = static_cast<std::int32_t>(m_items.size());
    // A failed move leaves the stored item last, and so its node.
    if (index < 0 || index > size || (index != size && !model->storageMoveItem(stored, index)))
        index = size;
    auto node = kelm::makeRC<SetupItemImpl>(this, stored);
    m_items.insert(m_items.begin() + index, node);
    indexEmptyName(*node);
    postEvent(NODE_INSERTED);
    return node;
}

void SetupGroupImpl::removeAt(std::int32_t index)
{
    if (!m_parent || !m_parent->isAttached() || static_cast<std::uint32_t>(index) >= m_items.size())
        return;
    Setup* model = setup();
    if (kelm::RCPtr<SetupItemImpl> item = implAt(index))
        item->detach();
    const std::int32_t before = storedCount(m_parent->storageItem(), m_typeId);
    try {
        model->storageDeleteItem(*m_parent, m_typeId, index);
    } catch (...) {
        // The nodes follow the store whatever the history made of the change.
        if (storedCount(m_parent->storageItem(), m_typeId) < before)
            eraseNodes(index, index);
        throw;
    }
    eraseNodes(index, index);
}

void SetupGroupImpl::removeAll()
{
    if (m_items.empty() || !m_parent || !m_parent->isAttached())
        return;
    Setup* model = setup();
    for (std::int32_t i = 0; i < size(); ++i) {
        if (kelm::RCPtr<SetupItemImpl> item = m_items[i])
            item->detach();
    }
    try {
        model->storageDeleteBlocks(*m_parent, m_typeId);
    } catch (...) {
        if (storedCount(m_parent->storageItem(), m_typeId) == 0)
            eraseNodes(0, size() - 1);
        throw;
    }
    eraseNodes(0, size() - 1);
}

kelm::RCPtr<SetupItem> SetupGroupImpl::insertCopy(OB5_Item source)
{
    if (OB5_getTid(source, nullptr) != m_typeId)
        throw kelm::Exception(kelm::translate(L"Can't insert item of the wrong TID into a group."));
    if (!m_parent)
        return nullptr;
    m_parent->ensureAttached();
    return setup()->appendCopyOf(*m_parent, source);
}

kelm::RCPtr<SetupItemImpl> SetupGroupImpl::lastItem()
{
    return m_items.empty() ? nullptr : implAt(size() - 1);
}

kelm::RCPtr<SetupItemImpl> SetupGroupImpl::firstOrAppend()
{
    return m_items.empty() ? append() : implAt(0);
}

kelm::RCPtr<SetupItemImpl> SetupGroupImpl::append()
{
    return static_cast<SetupItemImpl*>(insertAt(-1).get());
}

void SetupGroupImpl::removeLast()
{
    if (!m_items.empty())
        removeAt(size() - 1);
}

bool SetupGroupImpl::resize(std::int32_t count)
{
    bool changed = false;
    while (size() < count && append())
        changed = true;
    while (size() > count && size() > 0) {
        const std::int32_t before = size();
        removeLast();
        if (size() == before)
            break;
        changed = true;
    }
    return changed;
}

std::vector<kelm::RCPtr<SetupItemImpl>> SetupGroupImpl::items()
{
    std::vector<kelm::RCPtr<SetupItemImpl>> all;
    all.reserve(m_items.size());
    for (std::int32_t i = 0; i < size(); ++i)
        all.push_back(implAt(i));
    return all;
}

// ---- the name index ----

namespace {

// A filed name in UTF-8, converted as kelm::String::toUtf8 converts it, without a copy of
// the name made first.
std::string utf8Of(std::wstring_view name)
{
    return kelm::wideToCodePage(name.data(), name.size(), kelm::CodePage::Utf8);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool isAscii(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t ch) { return static_cast<std::uint32_t>(ch) < 0x80; });
}

// A family's texts when they are all ASCII, which convert between UTF-8 and wide units one to
// one: the question whether the family is used then takes no conversion of the pattern. One
// is kept per index and refilled for each question, its texts' room reused.
struct AsciiFamily
{
    std::string candidate;
    std::wstring widePrefix;
    std::wstring wideCandidate;

    // False, and the texts left unspecified, when a text of the pattern is not ASCII.
    bool fill(const NamePattern& pattern)
    {
        if (!isAscii(pattern.prefix) || !isAscii(pattern.suffix))
            return false;
        if (pattern.base.empty()) {
            candidate.assign(pattern.prefix).append("1").append(pattern.suffix);
        } else {
            const std::wstring& base = pattern.base.ToStdWstring();
            if (!isAscii(base))
                return false;
            candidate.assign(base.begin(), base.end());
        }
        widePrefix.assign(pattern.prefix.begin(), pattern.prefix.end());
        wideCandidate.assign(candidate.begin(), candidate.end());
        return true;
    }
};

} // namespace

struct SetupGroupImpl::NameIndex
{
    struct Family
    {
        NamePattern pattern;
        std::string candidate;
        // The prefix and candidate as the index holds names: most names match neither and are
        // passed over without a conversion. Empty prefilter: every name is converted.
        bool prefiltered = false;
        std::wstring widePrefix;
        std::wstring wideCandidate;
        FamilyCounts counts;

        void setPattern(const NamePattern& from)
        {
            pattern = from;
            candidate = familyCandidate(from);
            const kelm::String prefix = kelm::String::fromUtf8(from.prefix);
            const kelm::String whole = kelm::String::fromUtf8(candidate);
            // Only where the texts convert both ways unchanged does a wide comparison decide.
            prefiltered = prefix.toUtf8() == from.prefix && whole.toUtf8() == candidate;
            widePrefix = prefix.ToStdWstring();
            wideCandidate = whole.ToStdWstring();
        }

        void count(std::wstring_view name, int step)
        {
            if (prefiltered && !name.starts_with(widePrefix) && name != wideCandidate)
                return;
            const FamilyUse use = familyUseOf(pattern, candidate, utf8Of(name));
            for (std::uint8_t k = 0; k < use.count; ++k) {
                std::uint32_t& held = counts[use.numbers[k]];
                held = static_cast<std::uint32_t>(static_cast<int>(held) + step);
                if (held == 0)
                    counts.erase(use.numbers[k]);
            }
        }
    };
    // Each name change costs one match per family, so only a few are kept.
    static constexpr std::size_t MaxFamilies = 4;

    // Nearly every name is held by one item: its holder sits inline.
    using Holders = boost::container::small_vector<const SetupItemImpl*, 1>;
    // Names as read back: a look-up asks for the stored form of its name.
    std::unordered_map<std::wstring, Holders> byName;
    using Entry = std::unordered_map<std::wstring, Holders>::value_type;
    // Each item's entry in byName, which stays while the item holds its name: a name is stored
    // once however many tables know it, and a rename reaches the old name's holders without a
    // look-up.
    std::unordered_map<const SetupItemImpl*, Entry*> nameOf;
    // Most recently asked for first.
    std::vector<std::unique_ptr<Family>> families;
    // byName's names in order, made when a family is first counted afresh and kept from then
    // on: the names that start with a prefix lie together, so a family asked for once (each
    // channel asks for its own) costs its members, not a pass over every name.
    // The names are byName's keys, and the holders its entries: neither moves while listed.
    std::optional<std::map<std::wstring_view, const Holders*>> sorted;
    // Room an item's name is read into: most value writes leave the name as it was, and are
    // then answered without a string made for them.
    std::wstring readRoom;
    // Room a name written or read is filed from, so that the look-up of its entry takes no
    // string made for it.
    std::wstring keyRoom;
    // Room for the texts of a family asked about by familyInUse.
    AsciiFamily probe;

    // The item among the holders of the name, counted in the families; answers the name's
    // entry.
    Entry& add(const SetupItemImpl& item, const std::wstring& name)
    {
        for (const std::unique_ptr<Family>& family : families)
            family->count(name, 1);
        const auto [entry, made] = byName.try_emplace(name);
        if (made && sorted)
            sorted->emplace(entry->first, &entry->second);
        entry->second.push_back(&item);
        return *entry;
    }

    // The item no longer among the holders of the entry's name, nor counted in the families.
    // Every new item holds the empty name until it is named: that name keeps its entry, held
    // by none or not, so that making and naming an item makes and drops no entry for it. An
    // entry held by none counts nothing and finds nothing. Any other entry goes with its last
    // holder.
    void drop(const SetupItemImpl& item, Entry& entry)
    {
        for (const std::unique_ptr<Family>& family : families)
            family->count(entry.first, -1);
        Holders& holders = entry.second;
        holders.erase(std::remove(holders.begin(), holders.end(), &item), holders.end());
        if (!holders.empty() || entry.first.empty())
            return;
        if (sorted)
            sorted->erase(entry.first);
        byName.erase(byName.find(entry.first));
    }

    // The item's VID_NAME as a read gives it back, into readRoom; empty when absent.
    const std::wstring& readName(SetupItemImpl& item)
    {
        if (!item.getUtf16(VID_NAME, readRoom))
            readRoom.clear();
        return readRoom;
    }

    // The entry of the name in the form the store gives back. Nearly every name asked for is
    // in that form already, and is looked up as given rather than copied first.
    auto findStored(const std::wstring& name)
    {
        if (isStoredForm(name))
            return byName.find(name);
        return byName.find(storedTextForm(std::wstring_view(name)));
    }

    static bool isStoredForm(std::wstring_view text)
    {
        // Exactly the texts storedTextForm gives back unchanged.
        return std::none_of(text.begin(), text.end(), [](wchar_t ch) {
            const auto unit = static_cast<std::uint32_t>(ch);
            return unit == 0 || unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF);
        });
    }

    const Family* familyOf(const NamePattern& pattern) const
    {
        for (const std::unique_ptr<Family>& family : families) {
            if (family->pattern.prefix == pattern.prefix && family->pattern.suffix == pattern.suffix
                && family->pattern.base == pattern.base)
                return family.get();
        }
        return nullptr;
    }

    void ensureSorted()
    {
        if (sorted)
            return;
        sorted.emplace();
        for (const auto& [name, holders] : byName)
            sorted->emplace(name, &holders);
    }
};


void SetupGroupImpl::ensureNameIndex()
{
    if (m_names)
        return;
    m_names = std::make_unique<NameIndex>();
    for (std::int32_t index = 0; index < size(); ++index) {
        if (const kelm::RCPtr<SetupItemImpl> item = implAt(index))
            indexName(*item);
    }
}

std::vector<kelm::RCPtr<SetupItemImpl>> SetupGroupImpl::itemsNamed(const std::wstring& name)
{
    ensureNameIndex();
    std::vector<kelm::RCPtr<SetupItemImpl>> named;
    const auto found = m_names->findStored(name);
    if (found == m_names->byName.end())
        return named;
    for (const SetupItemImpl* item : found->second) {
        if (item->isAttached())
            named.emplace_back(const_cast<SetupItemImpl*>(item));
    }
    return named;
}

kelm::RCPtr<SetupItemImpl> SetupGroupImpl::firstItemNamed(const std::wstring& name)
{
    ensureNameIndex();
    const auto found = m_names->findStored(name);
    if (found == m_names->byName.end())
        return nullptr;
    const SetupItemImpl* first = nullptr;
    std::int32_t firstIndex = 0;
    for (const SetupItemImpl* item : found->second) {
        if (!item->isAttached())
            continue;
        const std::int32_t index = found->second.size() == 1 ? 0 : indexOf(item);
        if (index >= 0 && (!first || index < firstIndex)) {
            first = item;
            firstIndex = index;
        }
    }
    return kelm::RCPtr<SetupItemImpl>(const_cast<SetupItemImpl*>(first));
}

const SetupGroupImpl::FamilyCounts& SetupGroupImpl::familyNumbers(const NamePattern& pattern)
{
    ensureNameIndex();
    std::vector<std::unique_ptr<NameIndex::Family>>& families = m_names->families;
    const auto found = std::find_if(families.begin(), families.end(), [&pattern](const auto& family) {
        return family->pattern.prefix == pattern.prefix && family->pattern.suffix == pattern.suffix
               && family->pattern.base == pattern.base;
    });
    if (found != families.end()) {
        std::rotate(families.begin(), found, found + 1);
        return families.front()->counts;
    }
    auto family = std::make_unique<NameIndex::Family>();
    family->setPattern(pattern);
    if (family->prefiltered) {
        // Only the names with the prefix and the candidate itself count (see count), each
        // as many times as items hold it.
        m_names->ensureSorted();
        const std::wstring& prefix = family->widePrefix;
        for (auto at = m_names->sorted->lower_bound(prefix); at != m_names->sorted->end() && at->first.starts_with(prefix); ++at)
            family->count(at->first, static_cast<int>(at->second->size()));
        if (!family->wideCandidate.starts_with(prefix))
            if (const auto found = m_names->byName.find(family->wideCandidate); found != m_names->byName.end())
                family->count(found->first, static_cast<int>(found->second.size()));
    } else {
        for (const auto& [item, entry] : m_names->nameOf)
            family->count(entry->first, 1);
    }
    if (families.size() >= NameIndex::MaxFamilies)
        families.pop_back();
    families.insert(families.begin(), std::move(family));
    return families.front()->counts;
}

bool SetupGroupImpl::familyInUse(const NamePattern& pattern)
{
    ensureNameIndex();
    if (const NameIndex::Family* family = m_names->familyOf(pattern))
        return !family->counts.empty();
    AsciiFamily& ascii = m_names->probe;
    if (!ascii.fill(pattern))
        return !familyNumbers(pattern).empty();
    // The names familyNumbers would count, searched for the first that uses a number, without
    // keeping a family for the pattern: most patterns asked about this way are of a new name,
    // whose family is unused and would only push out one that is asked for again.
    const auto uses = [&](std::wstring_view name, std::size_t holders) {
        return holders > 0 && familyUseOf(pattern, ascii.candidate, utf8Of(name)).count > 0;
    };
    m_names->ensureSorted();
    const std::wstring& prefix = ascii.widePrefix;
    for (auto at = m_names->sorted->lower_bound(prefix); at != m_names->sorted->end() && at->first.starts_with(prefix); ++at) {
        if (uses(at->first, at->second->size()))
            return true;
    }
    if (ascii.wideCandidate.starts_with(prefix))
        return false;
    const auto found = m_names->byName.find(ascii.wideCandidate);
    return found != m_names->byName.end() && uses(found->first, found->second.size());
}

void SetupGroupImpl::indexName(SetupItemImpl& item)
{
    if (!m_names || m_names->nameOf.contains(&item))
        return;
    fileName(item, m_names->readName(item));
}

void SetupGroupImpl::indexEmptyName(SetupItemImpl& item)
{
    if (m_names && !m_names->nameOf.contains(&item))
        fileName(item, std::wstring());
}

void SetupGroupImpl::fileName(SetupItemImpl& item, const std::wstring& name)
{
    m_names->nameOf.emplace(&item, &m_names->add(item, name));
}

void SetupGroupImpl::unindexName(const SetupItemImpl& item)
{
    if (!m_names)
        return;
    const auto entry = m_names->nameOf.find(&item);
    if (entry == m_names->nameOf.end())
        return;
    m_names->drop(item, *entry->second);
    m_names->nameOf.erase(entry);
}

void SetupGroupImpl::nameMayHaveChanged(SetupItemImpl& item, const wchar_t* written)
{
    if (!m_names)
        return;
    if (!item.isAttached()) {
        unindexName(item);
        return;
    }
    // A text just written reads back in its stored form, which nearly every name has
    // already: it is taken as written instead of read again.
    if (written) {
        const std::wstring_view text(written);
        if (NameIndex::isStoredForm(text)) {
            refileName(item, text);
            return;
        }
        m_names->readRoom = storedTextForm(text);
    } else {
        m_names->readName(item);
    }
    refileName(item, m_names->readRoom);
}

void SetupGroupImpl::refileName(SetupItemImpl& item, std::wstring_view name)
{
    const auto entry = m_names->nameOf.find(&item);
    if (entry != m_names->nameOf.end() && entry->second->first == name)
        return;
    std::wstring& key = m_names->keyRoom;
    key.assign(name);
    if (entry == m_names->nameOf.end()) {
        fileName(item, key);
        return;
    }
    // The item keeps its entry, pointed at the name it now holds; the old name's entry may go
    // with its last holder.
    m_names->drop(item, *entry->second);
    entry->second = &m_names->add(item, key);
}

std::int32_t SetupGroupImpl::indexOf(const SetupItemImpl* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void SetupGroupImpl::insertNodes(std::int32_t first, std::int32_t last, std::vector<std::uint16_t>& scratch)
{
    // The nodes put back together share their chunks, as those of one load do.
    SetupNodeArena arena;
    for (std::int32_t i = first; i <= last; ++i) {
        auto node = kelm::RCPtr<SetupItemImpl>(new (arena) SetupItemImpl(this, openStoredChild(i)));
        const auto at = std::min(static_cast<std::size_t>(std::max(i, 0)), m_items.size());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), node);
        node->load(scratch, arena);
        indexName(*node);
    }
    postEvent(NODE_INSERTED);
}

void SetupGroupImpl::removeNodes(std::int32_t first, std::int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    for (std::int32_t i = first; i <= last; ++i) {
        if (m_items[i])
            m_items[i]->detach();
    }
    eraseNodes(first, last);
}

void SetupGroupImpl::moveNode(std::int32_t from, std::int32_t to)
{
    if (static_cast<std::uint32_t>(from) >= m_items.size() || static_cast<std::uint32_t>(to) >= m_items.size())
        return;
    if (from < to)
        std::rotate(m_items.begin() + from, m_items.begin() + from + 1, m_items.begin() + to + 1);
    else if (to < from)
        std::rotate(m_items.begin() + to, m_items.begin() + from, m_items.begin() + from + 1);
    postEvent(NODE_MOVED);
}

void SetupGroupImpl::eraseNodes(std::int32_t first, std::int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    if (first > last)
        return;
    // Nearly every removal takes one item: its entry is held inline.
    boost::container::small_vector<kelm::RCPtr<SetupItemImpl>, 1> removed(
        std::make_move_iterator(m_items.begin() + first), std::make_move_iterator(m_items.begin() + last + 1));
    m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
    for (kelm::RCPtr<SetupItemImpl>& item : removed) {
        if (!item)
            continue;
        unindexName(*item);
        // No entry holds it any more; whoever still holds it keeps its group with it.
        item->keepGroupAlive();
        SetupItemImpl::postEvent(*item, NODE_REMOVED);
    }
    postEvent(NODE_REMOVED);
    releaseNodes(removed);
}

void SetupGroupImpl::postEvent(std::uint32_t flags)
{
    const std::uint32_t marked = replayMarked(m_setup, flags);
    if (!m_setup || !m_setup->isInserting()) {
        dispatchEvent(SetupNodeEvent(this, marked));
        return;
    }
    // As for an item (SetupItemImpl::postEvent): a post that would merge into the held event
    // and change nothing makes no event.
    if (!SetupNodeEventList::holdsWithFlags(*this, marked | NODE_GROUP))
        postHeld(*m_setup, SetupNodeEvent(this, marked));
}

void SetupGroupRegistry::add(SetupGroupImpl& group, std::uint16_t typeId)
{
    if (group.m_registrySlot != Unlisted)
        return;
    std::vector<SetupGroupImpl*>& groups = m_byType[typeId];
    group.m_registrySlot = groups.size();
    groups.push_back(&group);
}

void SetupGroupRegistry::remove(SetupGroupImpl& group, std::uint16_t typeId)
{
    const auto found = m_byType.find(typeId);
    if (found == m_byType.end())
        return;
    std::vector<SetupGroupImpl*>& groups = found->second;
    const std::size_t slot = group.m_registrySlot;
    if (slot >= groups.size() || groups[slot] != &group)
        return;
    // The last group takes the freed slot: no other group moves.
    groups[slot] = groups.back();
    groups[slot]->m_registrySlot = slot;
    groups.pop_back();
    group.m_registrySlot = Unlisted;
    if (groups.empty())
        m_byType.erase(found);
}

std::vector<SetupGroupImpl*> SetupGroupRegistry::groupsOf(std::uint16_t typeId) const
{
    const auto found = m_byType.find(typeId);
    if (found == m_byType.end())
        return {};
    return found->second;
}

SetupGroupRegistry::Groups SetupGroupRegistry::copyOfGroupsOf(std::uint16_t typeId) const
{
    const auto found = m_byType.find(typeId);
    if (found == m_byType.end())
        return {};
    return Groups(found->second.begin(), found->second.end());
}

void SetupGroupImpl::unregister()
{
    if (const std::shared_ptr<SetupGroupRegistry> registry = m_registry.lock())
        registry->remove(*this, m_typeId);
    m_registry.reset();
}

void SetupGroupImpl::clearSetup()
{
    unregister();
    m_setup = nullptr;
}

void SetupGroupImpl::detachFromParent()
{
    unregister();
    m_parent = nullptr;
    m_setup = nullptr;
    m_parentGone = true;
}

kelm::RCPtr<SetupNode> SetupGroupImpl::deliverHere(const SetupNodeEvent& event)
{
    if (m_parentGone)
        return nullptr;
    if (!m_parent || m_parent->isAttached())
        m_listeners.forEach([&event](SetupNodeListener& listener) { listener.onSetupNodeEvent(event); });
    if (m_parent && !event.isItemRemoval())
        return m_parent;
    return nullptr;
}

// ---- SetupItemImpl ----

SetupItemImpl::SetupItemImpl(SetupGroupImpl* group, OB5_Item storageItem) : m_group(group), m_storage(storageItem)
{
    // Checked before binding, so that the engine never keeps a pointer to a node that was
    // never made.
    if (!group)
        throw kelm::InternalException(kelm::translate(L"SetupItemImpl must have a parent."));
    if (m_storage)
        OB5_setClientPtr(m_storage, this);
}

SetupItemImpl::~SetupItemImpl()
{
    unbind();
    for (kelm::RCPtr<SetupGroupImpl>& group : m_groups)
        group->detachFromParent();
    releaseNodes(m_groups);
}

void SetupItemImpl::unbind()
{
    if (m_storage && OB5_getClientPtr(m_storage) == this)
        OB5_setClientPtr(m_storage, nullptr);
    m_storage = nullptr;
}

void SetupItemImpl::keepGroupAlive()
{
    m_groupRef = m_group;
}

void SetupItemImpl::adoptShellGroup()
{
    auto shell = kelm::makeRC<SetupGroupImpl>(nullptr, nullptr, m_group->typeId());
    shell->detachFromParent();
    m_group = shell.get();
    m_groupRef = std::move(shell);
}

Setup* SetupItemImpl::setup() const
{
    return m_group->setup();
}

kelm::RCPtr<SetupItem> SetupItemImpl::parentItem() const
{
    return m_group->parentItem();
}

kelm::RCPtr<SetupGroup> SetupItemImpl::parentGroup() const
{
    return m_group;
}

std::uint16_t SetupItemImpl::typeId() const
{
    return m_group->typeId();
}

std::int32_t SetupItemImpl::indexInGroup() const
{
    return m_group->indexOf(this);
}

void SetupItemImpl::ensureAttached() const
{
    if (!m_storage)
        throw kelm::ObjectExpiredException();
}

bool SetupItemImpl::moveToIndex(std::int32_t index)
{
    const std::int32_t current = indexInGroup();
    if (index == current)
        return true;
    if (!m_storage || current < 0 || !setup()->storageMoveItem(m_storage, index))
        return false;
    m_group->moveNode(current, index);
    return true;
}

kelm::RCPtr<SetupItem> SetupItemImpl::nodeFor(OB5_Item item) const
{
    if (!item)
        return nullptr;
    return setup()->itemFor(item);
}

kelm::RCPtr<SetupItem> SetupItemImpl::getReference(std::uint16_t referenceId) const
{
    if (!m_storage)
        return nullptr;
    return nodeFor(OB5_getReference(m_storage, referenceId));
}

std::uint16_t SetupItemImpl::getReferenceVid(std::uint16_t referenceId) const
{
    return m_storage ? OB5_getReferenceVid(m_storage, referenceId) : 0;
}

SetupGroupImpl* SetupItemImpl::findGroup(std::uint16_t typeId) const
{
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), typeId,
                               [](const kelm::RCPtr<SetupGroupImpl>& group, std::uint16_t tid) {
                                   return group->typeId() < tid;
                               });
    return it != m_groups.end() && (*it)->typeId() == typeId ? it->get() : nullptr;
}

kelm::RCPtr<SetupGroup> SetupItemImpl::childGroup(std::uint16_t typeId, bool create)
{
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), typeId,
                               [](const kelm::RCPtr<SetupGroupImpl>& group, std::uint16_t tid) {
                                   return group->typeId() < tid;
                               });
    if (it != m_groups.end() && (*it)->typeId() == typeId)
        return *it;
    if (!create || !m_storage)
        return nullptr;
    it = m_groups.insert(it, kelm::makeRC<SetupGroupImpl>(m_group->setupOrNull(), this, typeId));
    return *it;
}

kelm::RCPtr<SetupGroup> SetupItemImpl::childGroupAt(std::size_t position) const
{
    return position < m_groups.size() ? m_groups[position] : nullptr;
}

void SetupItemImpl::removeFromParent()
{
    // In a long group the node is looked for first where its stored item stands, which the
    // store tells without a scan; it nearly always is there. Else the group is searched.
    constexpr std::int32_t kScanned = 16;
    std::int32_t index = -1;
    if (m_group->size() > kScanned && m_storage && !OB5_isItemDetached(m_storage)) {
        std::int32_t stored = -1;
        OB5_getTid(m_storage, &stored);
        if (stored >= 0 && stored < m_group->size() && m_group->m_items[stored].get() == this)
            index = stored;
    }
    if (index < 0)
        index = indexInGroup();
    if (index >= 0)
        m_group->removeAt(index);
}

void SetupItemImpl::setTypeIdToScreenPages()
{
    const kelm::String refusal = kelm::translate(L"Only intended for single items");
    if (m_group->size() != 1)
        throw kelm::InternalException(refusal);
    if (!m_storage || OB5_isItemDetached(m_storage) || m_group->indexOf(this) != 0
        || m_group->typeId() == TID_SCREEN_PAGES)
        return;
    // The item must stay the single item of its type under its parent: the engine would file
    // it after any stored siblings of the new type.
    SetupItemImpl* const parent = m_group->parent();
    SetupGroupImpl* const target = parent ? parent->findGroup(TID_SCREEN_PAGES) : nullptr;
    if (target && target->size() != 0)
        throw kelm::InternalException(refusal);
    if (OB5_changeTid(m_storage, TID_SCREEN_PAGES) != 0)
        throw kelm::InternalException(kelm::translate(L"Could not change the type id of a setup item"));

    if (target) {
        // An empty group of the new type exists already: the item moves into it, and the old
        // group, now as empty as the stored list, stays for whoever holds it.
        kelm::RCPtr<SetupItemImpl> self(this);
        m_group->m_names.reset();
        target->m_names.reset();
        m_group->m_items.clear();
        target->m_items.push_back(std::move(self));
        m_group = target;
    } else {
        m_group->m_names.reset();
        const std::shared_ptr<SetupGroupRegistry> registry = m_group->m_registry.lock();
        if (registry)
            registry->remove(*m_group, m_group->m_typeId);
        m_group->m_typeId = TID_SCREEN_PAGES;
        if (registry)
            registry->add(*m_group, m_group->m_typeId);
        if (parent)
            std::stable_sort(parent->m_groups.begin(), parent->m_groups.end(),
                             [](const kelm::RCPtr<SetupGroupImpl>& a, const kelm::RCPtr<SetupGroupImpl>& b) {
                                 return a->typeId() < b->typeId();
                             });
    }
    // The store's path of the item changed with its type id; a path the storage front keeps
    // for its current item would now lead elsewhere.
    if (Setup* const model = m_group->setupOrNull())
        model->storage().invalidatePath();
}

kelm::RCPtr<SetupItem> SetupItemImpl::findLocalUInt8(std::uint16_t typeId, std::uint16_t vid, std::uint8_t key)
{
    if (!m_storage)
        return nullptr;
    if (OB5_vidSize(vid, 0) != 1)
        throw kelm::InternalException(L"Invalid value size in SetupItemImpl::findLocalUInt8");
    return nodeFor(OB5_findShallow(m_storage, typeId, vid, &key));
}

kelm::RCPtr<SetupItem> SetupItemImpl::findLocalUInt16(std::uint16_t typeId, std::uint16_t vid, std::uint16_t key)
{
    if (!m_storage)
        return nullptr;
    if (OB5_vidSize(vid, 0) != 2)
        throw kelm::InternalException(L"Invalid value size in SetupItemImpl::findLocalUInt16");
    return nodeFor(OB5_findShallow(m_storage, typeId, vid, &key));
}

kelm::RCPtr<SetupItem> SetupItemImpl::findLocalUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text)
{
    return m_storage ? nodeFor(OB5_findShallowUtf8(m_storage, typeId, vid, text)) : nullptr;
}

kelm::RCPtr<SetupItem> SetupItemImpl::findLocalUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text)
{
    return m_storage ? nodeFor(OB5_findShallowUtf16(m_storage, typeId, vid, text)) : nullptr;
}

kelm::RCPtr<SetupItem> SetupItemImpl::findUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text)
{
    return m_storage ? nodeFor(OB5_findUtf8(m_storage, typeId, vid, text)) : nullptr;
}

kelm::RCPtr<SetupItem> SetupItemImpl::findUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text)
{
    return m_storage ? nodeFor(OB5_findUtf16(m_storage, typeId, vid, text)) : nullptr;
}

kelm::RCPtr<SetupItem> SetupItemImpl::appendCopyOf(OB5_Item source)
{
    ensureAttached();
    return setup()->appendCopyOf(*this, source);
}

void SetupItemImpl::copyContentFrom(OB5_Item source)
{
    ensureAttached();
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t vid : Obsidia5::getValueList(source)) {
        bytes.resize(OB5_getValueSize(source, vid));
        bytes.resize(OB5_getValue(source, vid, bytes.data(), bytes.size()));
        setValue(vid, bytes.data(), bytes.size());
    }
    for (std::uint16_t tid : Obsidia5::getTypeList(source)) {
        Obsidia5::ItemIterator children(source, tid);
        while (OB5_Item child = children.next())
            appendCopyOf(child);
    }
}

OB5_Item SetupItemImpl::copyItem(OB5_Item destination)
{
    ensureAttached();
    return OB5_copyItem(m_storage, destination);
}

void SetupItemImpl::copyValuesFrom(SetupItem& other)
{
    ensureAttached();
    if (!other.isAttached())
        throw kelm::ObjectExpiredException();
    std::vector<std::uint16_t> vids;
    other.valueIds(vids);
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t vid : vids) {
        bytes.resize(other.storedSize(vid));
        if (!bytes.empty())
            other.getValue(vid, bytes.data(), bytes.size());
        setValue(vid, bytes.data(), bytes.size());
    }
}

void SetupItemImpl::copyFrom(SetupItem& other)
{
    ensureAttached();
    if (!other.isAttached())
        throw kelm::ObjectExpiredException();
    // Pairs still to copy, worked off without recursion; each group's size is read before
    // its copies are appended, so copying an item into its own subtree ends.
    std::vector<std::pair<kelm::RCPtr<SetupItem>, kelm::RCPtr<SetupItem>>> work;
    work.emplace_back(this, &other);
    while (!work.empty()) {
        auto [target, source] = std::move(work.back());
        work.pop_back();
        target->copyValuesFrom(*source);
        for (std::uint16_t tid : source->childTypeIds()) {
            kelm::RCPtr<SetupGroup> from = source->childGroup(tid, true);
            kelm::RCPtr<SetupGroup> to = target->childGroup(tid, true);
            if (!from || !to)
                continue;
            const std::int32_t count = from->size();
            std::vector<std::pair<kelm::RCPtr<SetupItem>, kelm::RCPtr<SetupItem>>> level;
            for (std::int32_t i = 0; i < count; ++i) {
                kelm::RCPtr<SetupItem> copy = to->insertAt(-1);
                kelm::RCPtr<SetupItem> original = from->itemAt(i);
                if (copy && original)
                    level.emplace_back(std::move(copy), std::move(original));
            }
            // Reversed onto the stack, so the children are copied in index order.
            for (auto it = level.rbegin(); it != level.rend(); ++it)
                work.push_back(std::move(*it));
        }
    }
}

std::vector<std::uint16_t> SetupItemImpl::childTypeIds() const
{
    if (!m_storage)
        return {};
    return Obsidia5::getTypeList(m_storage);
}

bool SetupItemImpl::isValueEqual(std::uint16_t vid, SetupItem& other)
{
    ensureAttached();
    if (!other.isAttached())
        throw kelm::ObjectExpiredException();
    return OB5_isValueEqual(vid, m_storage, other.storageItem()) != 0;
}

bool SetupItemImpl::areValuesEqual(SetupItem& other)
{
    ensureAttached();
    if (!other.isAttached())
        throw kelm::ObjectExpiredException();
    return OB5_areValuesEqual(m_storage, other.storageItem()) != 0;
}

bool SetupItemImpl::isEqualDeep(SetupItem& other)
{
    return areValuesEqual(other) && childrenEqual(other);
}

bool SetupItemImpl::childrenEqual(SetupItem& other)
{
    ensureAttached();
    if (!other.isAttached())
        throw kelm::ObjectExpiredException();
    return Obsidia5::itemsEqualDeep(m_storage, other.storageItem());
}

std::uint64_t SetupItemImpl::valueHash(std::uint16_t vid) const
{
    if (!m_storage || OB5_isItemDetached(m_storage))
        return 0;
    return OB5_getValueHash(m_storage, vid);
}

std::int32_t SetupItemImpl::childCount(std::uint16_t typeId) const
{
    const SetupGroupImpl* group = findGroup(typeId);
    return group ? group->size() : 0;
}

kelm::RCPtr<SetupItem> SetupItemImpl::childAt(std::uint16_t typeId, std::int32_t index) const
{
    return implChildAt(typeId, index);
}

kelm::RCPtr<SetupItemImpl> SetupItemImpl::implChildAt(std::uint16_t typeId, std::int32_t index) const
{
    SetupGroupImpl* group = findGroup(typeId);
    return group ? group->implAt(index) : nullptr;
}

std::vector<kelm::RCPtr<SetupItem>> SetupItemImpl::childItems() const
{
    std::vector<kelm::RCPtr<SetupItem>> items;
    for (std::size_t position = 0; position < childGroupCount(); ++position) {
        const std::uint16_t typeId = childGroupAt(position)->typeId();
        const std::int32_t count = childCount(typeId);
        for (std::int32_t index = 0; index < count; ++index)
            items.push_back(childAt(typeId, index));
    }
    return items;
}

kelm::RCPtr<SetupItem> SetupItemImpl::insertChild(std::uint16_t typeId, std::int32_t index)
{
    kelm::RCPtr<SetupGroup> group = childGroup(typeId, true);
    return group ? group->insertAt(index) : nullptr;
}

void SetupItemImpl::removeChild(std::uint16_t typeId, std::int32_t index)
{
    if (SetupGroupImpl* group = findGroup(typeId))
        group->removeAt(index);
}

// ---- values ----

template <class Write>
bool SetupItemImpl::recordedWrite(std::uint16_t vid, Write write, const wchar_t* writtenText)
{
    if (!m_storage)
        return false;
    Setup* model = setup();
    const std::int64_t before = model->storage().revision();
    const bool done = write(*model);
    // The proxy answers false when the change was made but the history refused it: the
    // value changed all the same, so the listeners hear of it.
    if (done || model->storage().revision() != before)
        postEvent(*this, NODE_VALUE_CHANGED, vid, writtenText);
    return done;
}

bool SetupItemImpl::getValue(std::uint16_t vid, void* buffer, std::size_t size)
{
    return m_storage && Obsidia5::getValueExact(m_storage, vid, buffer, size);
}

bool SetupItemImpl::setValue(std::uint16_t vid, const void* data, std::size_t size)
{
    return recordedWrite(vid, [&](Setup& model) { return model.storageSetValue(m_storage, vid, data, size); });
}

bool SetupItemImpl::hasValue(std::uint16_t vid)
{
    return m_storage && OB5_valueHandle(m_storage, vid) != nullptr;
}

std::uint32_t SetupItemImpl::valueSize(std::uint16_t vid, int flag)
{
    return OB5_vidSize(vid, flag);
}

bool SetupItemImpl::setUtf16(std::uint16_t vid, const wchar_t* text)
{
    // A null text stores the empty one.
    return recordedWrite(
        vid, [&](Setup& model) { return model.storageSetUtf16(m_storage, vid, text); }, text ? text : L"");
}

bool SetupItemImpl::getUtf16(std::uint16_t vid, std::wstring& out)
{
    out.clear();
    return m_storage && Obsidia5::getUtf16(m_storage, vid, out);
}

bool SetupItemImpl::valueIds(std::vector<std::uint16_t>& out)
{
    out.clear();
    if (!m_storage)
        return false;
    Obsidia5::getValueList(m_storage, out);
    return true;
}

std::uint32_t SetupItemImpl::storedSize(std::uint16_t vid)
{
    return m_storage ? OB5_getValueSize(m_storage, vid) : 0;
}

bool SetupItemImpl::deleteValue(std::uint16_t vid)
{
    if (!hasValue(vid))
        return false;
    return recordedWrite(vid, [&](Setup& model) { return model.storageDeleteValue(m_storage, vid); });
}

bool SetupItemImpl::setRawString(std::uint16_t vid, const char* text)
{
    return recordedWrite(vid, [&](Setup& model) { return model.storageSetRawString(m_storage, vid, text); });
}

bool SetupItemImpl::setUtf8(std::uint16_t vid, const char* text)
{
    return recordedWrite(vid, [&](Setup& model) { return model.storageSetUtf8(m_storage, vid, text); });
}

bool SetupItemImpl::setData(std::uint32_t size, const void* data)
{
    return recordedWrite(VID_DATA, [&](Setup& model) { return model.storageSetData(m_storage, size, data); });
}

bool SetupItemImpl::insertData(const OB5_Location&)
{
    if (m_storage)
        throw std::runtime_error("notimpl");
    return false;
}

bool SetupItemImpl::getRawString(std::uint16_t vid, std::string& out)
{
    out.clear();
    return m_storage && Obsidia5::getRawString(m_storage, vid, out);
}

bool SetupItemImpl::getUtf8(std::uint16_t vid, std::string& out)
{
    out.clear();
    return m_storage && Obsidia5::getUtf8(m_storage, vid, out);
}

std::uint32_t SetupItemImpl::getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size)
{
    return m_storage ? OB5_getUtf8(m_storage, vid, buffer, size) : 0;
}

std::uint32_t SetupItemImpl::getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size)
{
    return m_storage ? OB5_getUtf16(m_storage, vid, buffer, size) : 0;
}

// ---- further operations ----

kelm::RCPtr<SetupItemImpl> SetupItemImpl::duplicate(const kelm::String& name)
{
    ensureAttached();
    kelm::RCPtr<SetupItemImpl> copy = m_group->append();
    if (!copy)
        return nullptr;
    copy->copyFrom(*this);
    if (copy->hasValue(VID_UUID_STR))
        copy->setUuid(kelm::Uuid(kelm::Uuid::Create));
    copy->setString(VID_NAME, name);
    return copy;
}

kelm::RCPtr<SetupItemImpl> SetupItemImpl::findAncestor(std::uint16_t typeId)
{
    for (SetupItemImpl* item = this; item; item = item->m_group->parent()) {
        if (item->typeId() == typeId)
            return item;
    }
    return nullptr;
}

bool SetupItemImpl::isWithin(const SetupItem* item) const
{
    for (const SetupItemImpl* node = this; node; node = node->m_group->parent()) {
        if (node == item)
            return true;
    }
    return false;
}

kelm::RCPtr<SetupItem> SetupItemImpl::findChildUtf16(std::uint16_t typeId, std::uint16_t vid, const kelm::String& text)
{
    const std::wstring wide = text.ToStdWstring();
    return findLocalUtf16(typeId, vid, wide.c_str());
}

kelm::RCPtr<SetupItemImpl> SetupItemImpl::firstOrNewChild(std::uint16_t typeId)
{
    kelm::RCPtr<SetupGroup> group = childGroup(typeId, true);
    return group ? static_cast<SetupGroupImpl*>(group.get())->firstOrAppend() : nullptr;
}

kelm::RCPtr<SetupItemImpl> SetupItemImpl::appendChild(std::uint16_t typeId)
{
    return static_cast<SetupItemImpl*>(insertChild(typeId, -1).get());
}

void SetupItemImpl::clearChildGroup(std::uint16_t typeId)
{
    if (SetupGroupImpl* group = findGroup(typeId))
        group->removeAll();
}

void SetupItemImpl::removeAllChildren()
{
    // Last group first, so that an undo, which puts them back in reverse, restores their order.
    const std::vector<std::uint16_t> typeIds = childTypeIds();
    for (auto tid = typeIds.rbegin(); tid != typeIds.rend(); ++tid)
        clearChildGroup(*tid);
}

void SetupItemImpl::removeLastGroup()
{
    if (SetupGroupImpl* group = findGroup(TID_GROUP))
        group->removeLast();
}

void SetupItemImpl::deleteValuesExcept(const std::vector<std::uint16_t>& keep)
{
    // An undo appends deleted values again, in reverse order of their deletion. So from the
    // first value that goes, every value is deleted last first and the kept ones among them
    // are written again: undone, the item has its values back in their own order.
    const std::vector<std::uint16_t> vids = valueIdList();
    const auto kept = [&](std::uint16_t vid) { return std::find(keep.begin(), keep.end(), vid) != keep.end(); };
    const auto first = std::find_if_not(vids.begin(), vids.end(), kept);
    if (first == vids.end())
        return;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> rewritten;
    for (auto vid = first; vid != vids.end(); ++vid) {
        if (!kept(*vid))
            continue;
        std::vector<std::uint8_t> bytes(storedSize(*vid));
        if (bytes.empty() || getValue(*vid, bytes.data(), bytes.size()))
            rewritten.emplace_back(*vid, std::move(bytes));
    }
    for (auto vid = vids.rbegin(); vid != std::make_reverse_iterator(first); ++vid)
        deleteValue(*vid);
    for (const auto& [vid, bytes] : rewritten)
        setValue(vid, bytes.data(), bytes.size());
}

void SetupItemImpl::clear()
{
    removeAllChildren();
    deleteValuesExcept({});
}

kelm::String SetupItemImpl::displayName() const
{
    // Screen pages are named by the setup's screens model.
    if (m_storage && typeId() == TID_SCREEN_PAGES) {
        if (const Setup* model = m_group->setupOrNull()) {
            kelm::String name = model->pageDisplayName(const_cast<SetupItemImpl&>(*this));
            if (!name.empty())
                return name;
        }
    }
    return kelm::translate(L"Item");
}

std::vector<std::uint16_t> SetupItemImpl::valueIdList()
{
    std::vector<std::uint16_t> vids;
    valueIds(vids);
    return vids;
}

void SetupItemImpl::postEvent(SetupItemImpl& item, std::uint32_t flags, std::uint16_t vid,
                              const wchar_t* writtenText)
{
    Setup* model = item.m_group->setupOrNull();
    const std::uint32_t marked = replayMarked(model, flags);
    // Inside a bracket, an item whose held event has the flags already would merge the post
    // into it and change nothing (postHeld): nearly every write of an import after the first
    // to one item. No event is made for it. An item's held event never has NODE_GROUP, so
    // flags the event would refuse are never passed over.
    const bool inserting = model && model->isInserting();
    std::optional<SetupNodeEvent> event;
    if (!inserting || !SetupNodeEventList::holdsWithFlags(item, marked | NODE_ITEM))
        event.emplace(&item, marked);
    if (model && (flags & NODE_VALUE_CHANGED) && item.typeId() == TID_REFERENCE)
        model->reindexReference(item);
    // A write stores the one value it names: only the name's own can change the name (most
    // writes are of other values, and the check reads and converts the name).
    if ((flags & NODE_VALUE_CHANGED) && item.m_group && (vid == AnyValue || vid == VID_NAME))
        item.m_group->nameMayHaveChanged(item, vid == VID_NAME ? writtenText : nullptr);
    if (!event)
        return;
    if (inserting)
        postHeld(*model, *event);
    else
        item.dispatchEvent(*event);
}

kelm::RCPtr<SetupNode> SetupItemImpl::deliverHere(const SetupNodeEvent& event)
{
    auto deliver = [this](const SetupNodeEvent& e) {
        m_listeners.forEach([&e](SetupNodeListener& listener) { listener.onSetupNodeEvent(e); });
    };
    if (!m_storage) {
        // A detached item hears only of its own removal, and passes nothing on: its former
        // ancestors learn of the removal through the group event. A replay's mark stays on
        // it, as on every event an undo or redo brings about.
        if (event.isItemRemoval() && event.node() == this)
            deliver(SetupNodeEvent(this, event.flags() & (NODE_REMOVED | NODE_REPLAYED)));
        return nullptr;
    }
    deliver(event);
    if (event.isItemRemoval())
        return nullptr;
    return m_group;
}

// ---- loading, detaching, orphaning ----

namespace {

// The items a detach or orphan walk has still to visit.
using DetachStack = boost::container::small_vector<SetupItemImpl*, 16>;

// Type ids the scratch room of a load holds before it must grow: more than nearly any item
// has.
constexpr std::size_t TypeListRoom = 16;
// Child handles it holds before it must grow.
constexpr std::size_t ChildRoom = 64;

} // namespace

void SetupItemImpl::loadGroups(SetupLoadRoom& room, SetupNodeArena& arena)
{
    if (!m_groups.empty())
        throw kelm::InternalException(L"SetupItemImpl: Can't load into an existing structure.");
    if (!m_storage)
        return;
    Setup* model = m_group->setupOrNull();
    if (model && typeId() == TID_REFERENCE)
        model->reindexReference(*this);
    // Every stored group with its children in one call for nearly every item, a leaf
    // included; again only when the room is short.
    std::vector<std::uint16_t>& tids = room.tids;
    if (room.children.empty()) {
        if (tids.size() < TypeListRoom)
            tids.resize(TypeListRoom);
        room.counts.resize(tids.size());
        room.children.resize(ChildRoom);
    }
    const std::int32_t count = OB5_getChildGroups(m_storage, tids.data(), room.counts.data(),
                                                  static_cast<std::int32_t>(tids.size()), room.children.data(),
                                                  static_cast<std::int32_t>(room.children.size()));
    if (count <= 0)
        return;
    const auto groups = static_cast<std::size_t>(count);
    std::size_t total = 0;
    for (std::size_t g = 0; g < std::min(groups, tids.size()); ++g)
        total += static_cast<std::size_t>(room.counts[g]);
    if (groups > tids.size() || total > room.children.size())
        total = regrowLoadRoom(room, groups);
    if (groups == 1) {
        m_groups.push_back(kelm::RCPtr<SetupGroupImpl>(new (arena) SetupGroupImpl(model, this, tids[0])));
        m_groups[0]->loadEntries(std::span<const OB5_Item>(room.children.data(), total), room, arena);
        return;
    }
    // Where each group's children start, in the engine's order (counts become offsets), then
    // the groups in type id order; a type id met twice counts once, with its first group.
    std::size_t start = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t size = static_cast<std::size_t>(room.counts[g]);
        room.counts[g] = static_cast<std::int32_t>(start);
        start += size;
    }
    std::vector<std::uint32_t>& order = room.order;
    order.clear();
    for (std::size_t g = 0; g < groups; ++g) {
        // Few groups: an insertion, stable and with no room of its own to allocate.
        auto at = order.end();
        while (at != order.begin() && tids[*(at - 1)] > tids[g])
            --at;
        if (at != order.begin() && tids[*(at - 1)] == tids[g])
            continue;
        order.insert(at, static_cast<std::uint32_t>(g));
    }
    m_groups.reserve(order.size());
    for (const std::uint32_t g : order)
        m_groups.push_back(kelm::RCPtr<SetupGroupImpl>(new (arena) SetupGroupImpl(model, this, tids[g])));
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const std::uint32_t g = order[i];
        const auto from = static_cast<std::size_t>(room.counts[g]);
        const std::size_t to = g + 1 < groups ? static_cast<std::size_t>(room.counts[g + 1]) : total;
        m_groups[i]->loadEntries(std::span<const OB5_Item>(room.children.data() + from, to - from), room, arena);
    }
}

std::size_t SetupItemImpl::regrowLoadRoom(SetupLoadRoom& room, std::size_t groups) const
{
    // The groups' counts first, when their room was short, then the children with room for
    // them all.
    if (groups > room.tids.size()) {
        room.tids.resize(groups);
        room.counts.resize(groups);
        OB5_getChildGroups(m_storage, room.tids.data(), room.counts.data(), static_cast<std::int32_t>(groups),
                           nullptr, 0);
    }
    std::size_t total = 0;
    for (std::size_t g = 0; g < groups; ++g)
        total += static_cast<std::size_t>(room.counts[g]);
    if (total > room.children.size())
        room.children.resize(total);
    OB5_getChildGroups(m_storage, room.tids.data(), room.counts.data(), static_cast<std::int32_t>(groups),
                       room.children.data(), static_cast<std::int32_t>(room.children.size()));
    return total;
}

void SetupItemImpl::load(std::vector<std::uint16_t>& scratch)
{
    SetupNodeArena arena;
    load(scratch, arena);
}

void SetupItemImpl::load(std::vector<std::uint16_t>& scratch, SetupNodeArena& arena)
{
    SetupLoadRoom room{scratch, {}, {}, {}, {this}};
    while (!room.pending.empty()) {
        SetupItemImpl* item = room.pending.back();
        room.pending.pop_back();
        item->loadGroups(room, arena);
    }
}

void SetupItemImpl::detach()
{
    // Most detached items are leaves or hold a few children: the walk's stack is inline.
    DetachStack pending{this};
    while (!pending.empty()) {
        SetupItemImpl* item = pending.back();
        pending.pop_back();
        if (!item->m_storage)
            continue;
        item->unbind();
        for (kelm::RCPtr<SetupGroupImpl>& group : item->m_groups) {
            // Nothing below a detached item acts on the setup again, and it may outlive it.
            group->clearSetup();
            for (kelm::RCPtr<SetupItemImpl>& child : group->entries()) {
                if (child)
                    pending.push_back(child.get());
            }
        }
    }
}

void SetupItemImpl::orphan()
{
    DetachStack pending{this};
    while (!pending.empty()) {
        SetupItemImpl* item = pending.back();
        pending.pop_back();
        item->unbind();
        for (kelm::RCPtr<SetupGroupImpl>& group : item->m_groups) {
            group->clearSetup();
            for (kelm::RCPtr<SetupItemImpl>& child : group->entries()) {
                if (child)
                    pending.push_back(child.get());
            }
        }
    }
}

bool isPredefinedItem(SetupItem& item)
{
    std::uint8_t predefined = 0;
    item.getValueTP(VID_PREDEFINED, predefined);
    return predefined != 0;
}
