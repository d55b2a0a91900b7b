// The CAN transmit definitions of a logger setup: per bus a list of messages, per message its
// signals, per signal its named values (aliases). Each object stays bound to its storage item
// through a bookmark, so that saving writes it back in place and dropping it deletes its item.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_model.h"
#include "model/kelm_modelsort.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace vlx {

// The binding of one object to its storage item: a counted reference to the item's session
// and a bookmark number (-1: not bound).
class ItemBookmark
{
public:
    ItemBookmark() = default;
    ItemBookmark(const ItemBookmark&) = delete;
    ItemBookmark& operator=(const ItemBookmark&) = delete;
    // Removes the bookmark and releases the session; never throws.
    ~ItemBookmark();

    // Drops the bookmark held, takes a reference to the item's session (releasing the one
    // held before) and bookmarks the item.
    void bind(OB5_Item item);
    // The same, for a caller that already has the item's session (session must be it): a load
    // binds every row below one parent, all of one session.
    void bind(OB5_Item item, OB5_Session session);
    // Removes the bookmark; the session reference stays.
    void unbind() noexcept;
    // When bound to an item that is still attached: removes the bookmark and deletes the item.
    // Engine failures are ignored: this runs in destructors.
    void deleteBoundItem() noexcept;

    bool isBound() const noexcept { return m_bookmark >= 0; }
    std::int32_t bookmark() const noexcept { return m_bookmark; }
    OB5_Session session() const noexcept { return m_session; }
    // The bookmarked item; null when unbound or when the engine no longer gives it.
    OB5_Item item() const;

private:
    void removeBookmark() noexcept;

    OB5_Session m_session = nullptr;
    std::int32_t m_bookmark = -1;
};

// A list of shared rows of one level, with the texts its traits give by role. The rows stand
// in a vector: a set holds thousands of these lists, most of a few rows, and an empty deque
// alone would allocate more than half a kilobyte for each.
template <class T, class Traits>
class CanTxList : public kelm::VectorModel<std::shared_ptr<T>, Traits>
{
    using Base = kelm::VectorModel<std::shared_ptr<T>, Traits>;

public:
    // Empty for an index that is not a row.
    kelm::String text(const kelm::ModelIndex& index, int role) const
    {
        if (!this->isValidRow(index.row()))
            return kelm::String();
        return Traits::roleText(this->rowAt(index.row()), role);
    }

    // The first row whose text for the role equals text: with exact the same characters,
    // otherwise ignoring case. Row -1 when none does.
    kelm::ModelIndex findText(const kelm::String& text, int role, bool exact) const
    {
        for (int row = 0; row < this->rowCount(); ++row) {
            const kelm::String rowText = Traits::roleText(this->rowAt(row), role);
            if (exact ? rowText == text : kelm::compareTextNoCase(rowText, text) == 0)
                return kelm::ModelIndex(row, 0);
        }
        return kelm::ModelIndex::invalid();
    }

    // Row numbers of this list by their display texts, ignoring case; other orders leave them.
    void sort(const kelm::Model& /*model*/, std::vector<int>& rows, int /*column*/,
              kelm::ModelSortMode mode) const override
    {
        if (mode != kelm::ModelSortMode::Ascending && mode != kelm::ModelSortMode::Descending)
            return;
        std::vector<kelm::String> texts;
        texts.reserve(rows.size());
        for (const int row : rows)
            texts.push_back(this->isValidRow(row) ? Traits::roleText(this->rowAt(row), kelm::ValueRole::DisplayText)
                                                  : kelm::String());
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&texts, mode](std::size_t a, std::size_t b) {
            const int compared = kelm::compareTextNoCase(texts[a], texts[b]);
            return mode == kelm::ModelSortMode::Ascending ? compared < 0 : compared > 0;
        });
        std::vector<int> sorted;
        sorted.reserve(rows.size());
        for (const std::size_t position : order)
            sorted.push_back(rows[position]);
        rows.swap(sorted);
    }

    // Appends a row: rowsInserted for it, then a reset.
    void append(std::shared_ptr<T> row)
    {
        this->rows().push_back(std::move(row));
        const int index = this->rowCount() - 1;
        const kelm::GuardedPtr<const CanTxList> self(this);
        this->rowsInserted.emit(kelm::ModelIndex::invalid(), index, index);
        if (self)
            this->emitReset();
    }
};

class CanTxSubSignal;
class CanTxSignal;
class CanTxMessage;
struct CanTxRowLoader;

// Role 5 the alias's name.
class CanTxSubSignalModelTraits : public kelm::ModelTraits<std::shared_ptr<CanTxSubSignal>>
{
public:
    static kelm::String roleText(const Row& row, int role);
    kelm::String getDisplayText(const Row& row, int column) const override;
};

// Role 5 the signal's name, role 6 its alias text.
class CanTxSignalModelTraits : public kelm::ModelTraits<std::shared_ptr<CanTxSignal>>
{
public:
    static kelm::String roleText(const Row& row, int role);
    kelm::String getDisplayText(const Row& row, int column) const override;
};

// Role 5 the message's identifier in decimal, without the extended flag.
class CanTxMessageModelTraits : public kelm::ModelTraits<std::shared_ptr<CanTxMessage>>
{
public:
    static kelm::String roleText(const Row& row, int role);
    kelm::String getDisplayText(const Row& row, int column) const override;
};

using CanTxSubSignalList = CanTxList<CanTxSubSignal, CanTxSubSignalModelTraits>;
using CanTxSignalList = CanTxList<CanTxSignal, CanTxSignalModelTraits>;
using CanTxMessageList = CanTxList<CanTxMessage, CanTxMessageModelTraits>;

struct CanTxSubSignalBase
{
    kelm::String name;
    std::uint64_t bitMask = 0;
};

// One alias of a signal. Dropping a bound alias deletes its item.
class CanTxSubSignal : public CanTxSubSignalBase
{
public:
    CanTxSubSignal() = default;
    CanTxSubSignal(const CanTxSubSignal&) = delete;
    CanTxSubSignal& operator=(const CanTxSubSignal&) = delete;
    virtual ~CanTxSubSignal();

    void load(OB5_Item item);
    void save(OB5_Item item);
    void unbindAll() noexcept { binding.unbind(); }
    // "0x" and the mask in upper-case hexadecimal of 2, 4, 8 or 16 digits, ": " and the name.
    kelm::String text() const;

    ItemBookmark binding;

private:
    friend struct CanTxRowLoader;
    // load, with the item's session already known.
    void loadIn(OB5_Item item, OB5_Session session);
};

struct CanTxSignalBase
{
    kelm::String name;
    std::uint16_t identifier = 0;   // VID_IDNUM
    std::uint8_t startBit = 0;
    std::uint8_t length = 0;
    std::uint8_t dataType = 1;      // the DBC data type code
    bool littleEndian = false;
};

class CanTxSignal : public CanTxSignalBase
{
public:
    CanTxSignal() = default;
    CanTxSignal(const CanTxSignal&) = delete;
    CanTxSignal& operator=(const CanTxSignal&) = delete;
    virtual ~CanTxSignal();

    void load(OB5_Item item);
    void save(OB5_Item item);
    void unbindAll() noexcept;
    // The aliases' texts in list order, joined by "\r\n".
    kelm::String aliasText() const;

    CanTxSubSignalList aliases;
    ItemBookmark binding;

private:
    friend struct CanTxRowLoader;
    // load, with the item's session already known.
    void loadIn(OB5_Item item, OB5_Session session);
};

class CanTxMessage
{
public:
    CanTxMessage() = default;
    CanTxMessage(const CanTxMessage&) = delete;
    CanTxMessage& operator=(const CanTxMessage&) = delete;
    virtual ~CanTxMessage();

    void load(OB5_Item item);
    void save(OB5_Item item);
    void unbindAll() noexcept;

    std::uint32_t identifier = 0;   // 0x20000000 set for an extended identifier
    std::uint8_t dlc = 0;
    std::uint16_t period = 100;     // milliseconds
    CanTxSignalList signalList;
    ItemBookmark binding;

private:
    friend struct CanTxRowLoader;
    // load, with the item's session already known.
    void loadIn(OB5_Item item, OB5_Session session);
};

class CanTxChannel
{
public:
    explicit CanTxChannel(std::int32_t busNumber) : bus(busNumber) {}
    CanTxChannel(const CanTxChannel&) = delete;
    CanTxChannel& operator=(const CanTxChannel&) = delete;
    virtual ~CanTxChannel();

    void load(OB5_Item item);
    void save(OB5_Item item);
    void unbindAll() noexcept;

    std::int32_t bus;
    CanTxMessageList messages;
    ItemBookmark binding;

private:
    friend struct CanTxRowLoader;
    // load, with the item's session already known.
    void loadIn(OB5_Item item, OB5_Session session);
};

// The CAN transmit part of a logger setup: an enabled flag and the channels by bus number.
class CanTxSet
{
public:
    CanTxSet() = default;
    // A copy would share the channels, and dropping it would unbind them under the original.
    CanTxSet(const CanTxSet&) = delete;
    CanTxSet& operator=(const CanTxSet&) = delete;
    CanTxSet(CanTxSet&& other) noexcept;
    CanTxSet& operator=(CanTxSet&& other) noexcept;
    // Unbinds everything first, as clear does: dropping a set, on any road, leaves the stored
    // definitions as they are. Only a row object dropped on its own deletes its item.
    ~CanTxSet();

    // The channel of the bus, made empty on first use.
    std::shared_ptr<CanTxChannel> channel(std::uint8_t bus);
    void unbindAll() noexcept;
    // Unbinds everything, then drops the channels; the stored items stay.
    void clear();

    // From the session item's first TID_CAN_TRANSMIT; none: disabled and empty.
    void load(OB5_Item sessionItem);
    // Into the session item's first TID_CAN_TRANSMIT, made when missing.
    void save(OB5_Item sessionItem);

    bool enabled = false;
    std::map<std::uint8_t, std::shared_ptr<CanTxChannel>> channels;
};

// The same definitions, field by field and row by row; bindings are not compared.
bool sameContent(const CanTxSet& a, const CanTxSet& b);

} // namespace vlx
