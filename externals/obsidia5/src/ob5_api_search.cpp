// The C interface: searches, references and the items they name.

#include "ob5_call.h"
#include "ob5_compare.h"
#include "ob5_references.h"
#include "ob5_registry.h"
#include "ob5_session.h"
#include "ob5_text.h"
#include "ob5_vidtable.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>

using ob5::Call;
using ob5::Node;
using ob5::Session;
using ob5::Value;

namespace {

// Matchers are plain types, so that a walk over a whole tree inlines its test: each looks
// at an item's values only when its TID is the one asked for.
struct AnyOfTid
{
    uint16_t tid;
    bool operator()(const Node&) const noexcept { return true; }
};

// Children of the TID whose value of the VID holds the key's bytes.
struct BytesMatch
{
    uint16_t tid;
    uint16_t vid;
    std::span<const uint8_t> wanted;
    const ob5::ValueAccess& access;
    bool operator()(const Node& item) const
    {
        const auto value = item.values.find(vid);
        if (!value || value->size() != wanted.size())
            return false;
        return std::ranges::equal(access.bytes(*value).span(), wanted);
    }
};

struct TextMatch
{
    TextMatch(uint16_t tid, uint16_t vid, std::string wanted, const ob5::ValueAccess& access)
        : tid(tid), vid(vid), wanted(std::move(wanted)), access(access),
          plainAscii(std::ranges::all_of(this->wanted, [](char ch) { return ch != '\0' && (ch & 0x80) == 0; }))
    {
    }

    uint16_t tid;
    uint16_t vid;
    std::string wanted;
    const ob5::ValueAccess& access;
    // Wanted texts are nearly always ASCII names. Bytes above ASCII never decode to ASCII,
    // so such a text matches exactly the stored bytes that hold it up to their first NUL:
    // a search over thousands of items compares bytes in place and decodes nothing.
    bool plainAscii;

    bool operator()(const Node& item) const
    {
        const auto value = item.values.find(vid);
        if (!value)
            return false;
        if (const std::uint8_t* memory = access.memoryOf(*value); memory && plainAscii)
            return holdsPlain({reinterpret_cast<const char*>(memory), value->size()});
        const ob5::ValueBytes bytes = access.bytes(*value);
        return plainAscii ? holdsPlain(bytes.view()) : ob5::storedTextEquals(bytes.view(), wanted);
    }

    // For a plain ASCII text: most stored names differ from it in their first byte.
    bool holdsPlain(std::string_view stored) const noexcept
    {
        const std::size_t size = wanted.size();
        if (stored.size() < size || (size > 0 && stored[0] != wanted[0]))
            return false;
        return stored.compare(0, size, wanted) == 0 && (stored.size() == size || stored[size] == '\0');
    }
};

struct NonZeroMatch
{
    uint16_t tid;
    uint16_t vid;
    const ob5::ValueAccess& access;
    bool operator()(const Node& item) const
    {
        const auto value = item.values.find(vid);
        if (!value)
            return false;
        const ob5::ValueBytes bytes = access.bytes(*value);
        return std::ranges::any_of(bytes.span(), [](uint8_t b) { return b != 0; });
    }
};

// Runs `search` with the matcher for children of the TID whose value of the VID is the key
// of the VID's declared size; any child of the TID when that size is 0 or there is no key.
template <class Search>
OB5_Item withBytesMatch(uint16_t tid, uint16_t vid, const void* key, const ob5::ValueAccess& access,
                        Search&& search)
{
    const uint32_t size = ob5::declaredSize(ob5::vidTypeCode(vid));
    if (!key || size == 0)
        return search(AnyOfTid{tid});
    return search(BytesMatch{tid, vid, std::span<const uint8_t>(static_cast<const uint8_t*>(key), size), access});
}

template <class Match>
OB5_Item findShallow(const Node& parent, const Match& match)
{
    for (const auto& child : parent.children(match.tid)) {
        if (match(*child))
            return ob5::itemHandle(*child);
    }
    return nullptr;
}

// The tree's items by TID in pre-order, when the session still holds them as its open
// gathered them; else null, and a walk finds them.
std::shared_ptr<const ob5::ItemsByTid> gatheredItems(const Node& start, uint16_t tid)
{
    // The root itself, of TID 0, lies outside what is asked for.
    Session* session = start.session();
    if (tid == 0 || !session)
        return nullptr;
    return session->references().itemsByTid();
}

// Where the items below `start` lie in the tree's items of one TID: a subtree is one stretch
// of a pre-order, so they follow one another there.
struct Stretch
{
    std::size_t skipped = 0;
    std::size_t count = 0;
};

// The stretch of the items below `start`, each placed by its ancestors; none when that would
// cost more steps than the walk it saves is sure to (a deep tree would make it quadratic).
std::optional<Stretch> stretchBelow(const ob5::Collected<Node*>& items, const Node& start)
{
    Stretch stretch;
    std::size_t steps = 8 * items.size() + 64;
    // Siblings, and items below one another, share their ancestors: the answer for the last
    // parent asked holds for every item met below it.
    const Node* knownParent = nullptr;
    bool knownInside = false;
    bool affordable = true;
    items.forEachWhile([&](Node* item) {
        const Node* parent = item->parent();
        bool inside = knownInside;
        if (parent != knownParent) {
            for (const Node* above = parent;; above = above->parent()) {
                if (above == &start || !above) {
                    inside = above != nullptr;
                    break;
                }
                if (above == knownParent) {
                    inside = knownInside;
                    break;
                }
                if (steps-- == 0) {
                    affordable = false;
                    return false;
                }
            }
            knownParent = parent;
            knownInside = inside;
        }
        if (inside) {
            ++stretch.count;
            return true;
        }
        if (stretch.count > 0)
            return false;
        ++stretch.skipped;
        return true;
    });
    if (!affordable)
        return std::nullopt;
    return stretch;
}

// Visits the items of the TID below `start` in pre-order while `visit` answers true.
template <class Visit>
void forEachOfTidBelow(Node& start, uint16_t tid, Visit&& visit)
{
    if (const std::shared_ptr<const ob5::ItemsByTid> gathered = gatheredItems(start, tid)) {
        const auto* items = gathered->find(tid);
        if (!items)
            return;
        if (&start.session()->root() == &start) {
            items->forEachWhile([&](Node* item) { return visit(*item); });
            return;
        }
        if (const std::optional<Stretch> below = stretchBelow(*items, start)) {
            std::size_t at = 0;
            const std::size_t end = below->skipped + below->count;
            items->forEachWhile([&](Node* item) {
                if (at >= end)
                    return false;
                return at++ < below->skipped || visit(*item);
            });
            return;
        }
    }
    ob5::forEachPreOrder(start, false, [&](Node& item) { return item.tid() != tid || visit(item); });
}

template <class Match>
OB5_Item findBelow(Node& start, const Match& match)
{
    Node* found = nullptr;
    forEachOfTidBelow(start, match.tid, [&](Node& item) {
        if (!match(item))
            return true;
        found = &item;
        return false;
    });
    return found ? ob5::itemHandle(*found) : nullptr;
}

template <class Char>
const Char* checkText(const Char* text)
{
    if (!text)
        ob5::fail(OB5_E_INVALID_ARGUMENT, "null text");
    return text;
}

// The key VID of a record: its first VID other than the reference id and target TID.
uint16_t recordKeyVid(const Node& record)
{
    uint16_t key = 0;
    record.values.forEach([&](uint16_t vid, const Value&) {
        if (vid != ob5::kRidVid && vid != ob5::kRefVid)
            key = vid;
        return key == 0;
    });
    return key;
}

// The handle of a named item, made as ob5::itemHandle makes it (ob5::splitHandle takes
// it apart); null when none is named.
OB5_Item handleOf(ob5::ItemName item) noexcept
{
    if (item.slot == 0)
        return nullptr;
    return reinterpret_cast<OB5_Item>(static_cast<std::uintptr_t>(std::uint64_t{item.generation} << 32 | item.slot));
}

Value u16Value(uint16_t v)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return Value::copyOf(bytes);
}

}

extern "C" {

OB5_Item OB5_findShallow(OB5_Item item, uint16_t tid, uint16_t vid, const void* key)
{
    Call call("OB5_findShallow");
    return call.answer<OB5_Item>(nullptr, [&] {
        const Node& parent = call.item(item);
        return withBytesMatch(tid, vid, key, parent.session()->access(),
                              [&](const auto& match) { return findShallow(parent, match); });
    });
}

OB5_Item OB5_findShallowUtf8(OB5_Item item, uint16_t tid, uint16_t vid, const char* text)
{
    Call call("OB5_findShallowUtf8");
    return call.answer<OB5_Item>(nullptr, [&] {
        const Node& parent = call.item(item);
        return findShallow(parent, TextMatch{tid, vid, ob5::text::sanitizeUtf8(checkText(text)),
                                             parent.session()->access()});
    });
}

OB5_Item OB5_findShallowUtf16(OB5_Item item, uint16_t tid, uint16_t vid, const wchar_t* text)
{
    Call call("OB5_findShallowUtf16");
    return call.answer<OB5_Item>(nullptr, [&] {
        const Node& parent = call.item(item);
        return findShallow(parent, TextMatch{tid, vid, ob5::text::utf8FromWide(checkText(text)),
                                             parent.session()->access()});
    });
}

OB5_Item OB5_find(OB5_Item item, uint16_t tid, uint16_t vid, const void* key)
{
    Call call("OB5_find");
    return call.answer<OB5_Item>(nullptr, [&] {
        Node& start = call.item(item);
        return withBytesMatch(tid, vid, key, start.session()->access(),
                              [&](const auto& match) { return findBelow(start, match); });
    });
}

int32_t OB5_visitItemsOfType(OB5_Item item, uint16_t tid, OB5_ItemVisitor visit, void* context)
{
    Call call("OB5_visitItemsOfType");
    return call.status([&] {
        Node& start = call.item(item);
        if (!visit)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a null visitor");
        forEachOfTidBelow(start, tid, [&](Node& node) {
            const Node& parent = *node.parent();
            visit(context, ob5::itemHandle(node), ob5::itemHandle(parent), parent.tid());
            return true;
        });
    });
}

OB5_Item OB5_findNonZero(OB5_Item item, uint16_t tid, uint16_t vid)
{
    Call call("OB5_findNonZero");
    return call.answer<OB5_Item>(nullptr, [&] {
        Node& start = call.item(item);
        return findBelow(start, NonZeroMatch{tid, vid, start.session()->access()});
    });
}

int32_t OB5_findNonZeroEach(OB5_Item item, OB5_NonZeroQuestion* questions, int32_t count)
{
    Call call("OB5_findNonZeroEach");
    const std::span<OB5_NonZeroQuestion> asked(questions, questions && count > 0 ? static_cast<size_t>(count) : 0);
    for (OB5_NonZeroQuestion& question : asked)
        question.found = nullptr;
    const int32_t status = call.status([&] {
        Node& start = call.item(item);
        if (count < 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a count of " + std::to_string(count));
        if (!questions && count > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null questions with a count of " + std::to_string(count));
        const ob5::ValueAccess& access = start.session()->access();
        size_t open = asked.size();
        if (open == 0)
            return;
        // Most items are of no TID asked: a bit per TID (mod 64) passes them by at once.
        uint64_t tids = 0;
        for (const OB5_NonZeroQuestion& question : asked)
            tids |= uint64_t{1} << (question.tid % 64);
        ob5::forEachPreOrder(start, false, [&](Node& node) {
            const uint16_t tid = node.tid();
            if ((tids >> (tid % 64) & 1) == 0)
                return true;
            for (OB5_NonZeroQuestion& question : asked) {
                if (question.tid != tid || question.found || !NonZeroMatch{tid, question.vid, access}(node))
                    continue;
                question.found = ob5::itemHandle(node);
                if (--open == 0)
                    return false;
            }
            return true;
        });
    });
    if (status != OB5_OK) {
        for (OB5_NonZeroQuestion& question : asked)
            question.found = nullptr;
    }
    return status;
}

OB5_Item OB5_findUtf8(OB5_Item item, uint16_t tid, uint16_t vid, const char* text)
{
    Call call("OB5_findUtf8");
    return call.answer<OB5_Item>(nullptr, [&] {
        Node& start = call.item(item);
        return findBelow(start, TextMatch{tid, vid, ob5::text::sanitizeUtf8(checkText(text)),
                                          start.session()->access()});
    });
}

OB5_Item OB5_findUtf16(OB5_Item item, uint16_t tid, uint16_t vid, const wchar_t* text)
{
    Call call("OB5_findUtf16");
    return call.answer<OB5_Item>(nullptr, [&] {
        Node& start = call.item(item);
        return findBelow(start, TextMatch{tid, vid, ob5::text::utf8FromWide(checkText(text)),
                                          start.session()->access()});
    });
}

int32_t OB5_createReference(OB5_Item item, uint16_t rid, uint16_t keyVid, OB5_Item target)
{
    Call call("OB5_createReference");
    return call.status([&] {
        Node& owner = call.item(item);
        const Node& named = call.item(target);
        Session& session = *owner.session();
        if (named.session() != &session)
            ob5::fail(OB5_E_WRONG_SESSION, "the target belongs to another session");
        if (keyVid == ob5::kRidVid || keyVid == ob5::kRefVid)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "VID " + std::to_string(keyVid) + " cannot be a reference's key");
        const auto key = named.values.find(keyVid);
        if (!key)
            ob5::fail(OB5_E_NOT_FOUND, "the target has no value of VID " + std::to_string(keyVid));

        std::vector<std::pair<uint16_t, Value>> values;
        values.reserve(3);
        values.emplace_back(ob5::kRidVid, u16Value(rid));
        values.emplace_back(ob5::kRefVid, u16Value(named.tid()));
        values.emplace_back(keyVid, session.access().copy(*key, session.access()));
        if (Node* record = ob5::findRecord(owner, rid, session.access())) {
            session.replaceValues(*record, values);
            return;
        }
        auto record = std::make_unique<Node>(ob5::kReferenceTid);
        record->values.reserveExtra(values.size());
        for (auto& [vid, value] : values)
            record->values.set(vid, std::move(value));
        session.adopt(owner, std::move(record));
    });
}

OB5_Item OB5_getReference(OB5_Item item, uint16_t rid)
{
    Call call("OB5_getReference");
    return call.answer<OB5_Item>(nullptr, [&]() -> OB5_Item {
        const Node& owner = call.item(item);
        Session& session = *owner.session();
        const Node* record = ob5::findRecord(owner, rid, session.access());
        return record ? handleOf(ob5::resolveRecord(session, *record)) : nullptr;
    });
}

OB5_Item OB5_resolveRecord(OB5_Item record)
{
    Call call("OB5_resolveRecord");
    return call.answer<OB5_Item>(nullptr, [&]() -> OB5_Item {
        const Node& named = call.item(record);
        if (named.tid() != ob5::kReferenceTid)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "TID " + std::to_string(named.tid()) + " is not a reference record");
        return handleOf(ob5::resolveRecord(*named.session(), named));
    });
}

uint16_t OB5_getReferenceVid(OB5_Item item, uint16_t rid)
{
    Call call("OB5_getReferenceVid");
    return call.answer<uint16_t>(0, [&]() -> uint16_t {
        const Node& owner = call.item(item);
        const Node* record = ob5::findRecord(owner, rid, owner.session()->access());
        return record ? recordKeyVid(*record) : 0;
    });
}

int32_t OB5_findAllReferences(OB5_Item target, OB5_Item* buffer, int32_t capacity, int32_t flags)
{
    Call call("OB5_findAllReferences");
    return call.answer<int32_t>(0, [&] {
        const Node& named = call.item(target);
        if (flags != 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "flags " + std::to_string(flags) + " are not known");
        if (buffer && capacity < 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a capacity of " + std::to_string(capacity));
        Session& session = *named.session();
        const std::vector<Node*> records = session.references().recordsNaming(session.root(), session.access(), named);
        if (buffer) {
            const size_t copied = std::min(records.size(), static_cast<size_t>(capacity));
            for (size_t i = 0; i < copied; ++i)
                buffer[i] = ob5::itemHandle(*records[i]);
        }
        return static_cast<int32_t>(records.size());
    });
}

}
