// SetupItemAdaptor: one value handle over either a setup item (every operation forwarded to
// it, so writes are recorded and announced) or a bare stored item (the engine directly, no
// undo, no events), for code that must also work on stores no setup model holds. With the
// iterator over an adaptor's children and the setting fields stored through adaptors.
#pragma once

#include "document/setup_node.h"

#include "storage_valueinterface.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SetupItemChildIterator;

class SetupItemAdaptor : public ValueInterface
{
public:
    // Empty: reads nothing, writes nothing.
    SetupItemAdaptor() = default;
    explicit SetupItemAdaptor(OB5_Item storageItem) : m_storage(storageItem), m_bare(storageItem) {}
    explicit SetupItemAdaptor(kelm::RCPtr<SetupItemImpl> item) : m_item(std::move(item)) {}
    SetupItemAdaptor(const SetupItemAdaptor&) = default;
    SetupItemAdaptor& operator=(const SetupItemAdaptor&) = default;

    bool isValid() const { return m_item || m_storage; }
    const kelm::RCPtr<SetupItemImpl>& item() const { return m_item; }
    // The stored item of either kind.
    OB5_Item storageItem() const { return m_item ? m_item->storageItem() : m_storage; }

    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override;
    bool setValue(std::uint16_t vid, const void* data, std::size_t size) override;
    bool hasValue(std::uint16_t vid) override;
    std::uint32_t valueSize(std::uint16_t vid, int flag) override;
    bool setUtf16(std::uint16_t vid, const wchar_t* text) override;
    bool getUtf16(std::uint16_t vid, std::wstring& out) override;
    bool valueIds(std::vector<std::uint16_t>& out) override;
    std::uint32_t storedSize(std::uint16_t vid) override;
    bool deleteValue(std::uint16_t vid) override;
    bool setRawString(std::uint16_t vid, const char* text) override;
    bool setUtf8(std::uint16_t vid, const char* text) override;
    bool setData(std::uint32_t size, const void* data) override;
    bool insertData(const OB5_Location& source) override;
    bool getRawString(std::uint16_t vid, std::string& out) override;
    bool getUtf8(std::uint16_t vid, std::string& out) override;
    std::uint32_t getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size) override;
    std::uint32_t getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size) override;
    // Straight from the stored item of either kind, as getValue reads it.
    void getValues(std::span<OB5_ValueRead> reads) override;

    // Navigation; each answer is a new adaptor of the same kind (empty when there is none).
    SetupItemAdaptor childAt(std::uint16_t typeId, std::int32_t index) const;
    SetupItemAdaptor parent() const;
    SetupItemAdaptor findGauge(const char* utf8Name) const;
    // The TID_GROUP child at index, bounded.
    SetupItemAdaptor groupAt(std::int32_t index) const;
    // The target of the reference with the id; empty when there is none or it is detached.
    SetupItemAdaptor reference(std::uint16_t referenceId) const;
    std::int32_t childCount(std::uint16_t typeId) const;
    // 0 for an empty adaptor.
    std::uint16_t typeId() const;
    bool isAttached() const;
    // Both name one stored item (two empty adaptors do not).
    bool isSameItem(const SetupItemAdaptor& other) const;

    // Edits of the tree, recorded and announced for a setup item. A new child of the type id
    // after the others; empty when refused.
    SetupItemAdaptor appendChild(std::uint16_t typeId);
    // Deletes the item (and what it holds) from its parent; it is detached afterwards.
    void remove();
    // Points the reference with the id at target, named by its keyVid value; false when either
    // side is empty or of the other kind, or the store refuses.
    bool setReference(std::uint16_t referenceId, std::uint16_t keyVid, const SetupItemAdaptor& target);
    SetupItemChildIterator children(std::uint16_t typeId) const;
    // The TID_GROUP child at the style index of the first gauge child whose VID_FONT text is
    // the font's name; empty when none.
    SetupItemAdaptor findFontItem(const kelm::String& fontName, std::int32_t style) const;

private:
    ValueInterface& target();

    OB5_Item m_storage = nullptr;
    kelm::RCPtr<SetupItemImpl> m_item;
    StorageItemValues m_bare{nullptr};
};

// The children of one type id of an adaptor, in index order: begin has taken its first step,
// end has an empty current child and index = count; the walk ends at the first missing child.
class SetupItemChildIterator
{
public:
    SetupItemChildIterator(SetupItemAdaptor parent, std::uint16_t typeId);

    SetupItemChildIterator begin() const;
    SetupItemChildIterator end() const;

    const SetupItemAdaptor& operator*() const { return m_current; }
    const SetupItemAdaptor* operator->() const { return &m_current; }
    SetupItemChildIterator& operator++();
    bool operator==(const SetupItemChildIterator& other) const;

    std::int32_t index() const { return m_index; }
    std::uint16_t count() const { return m_count; }

private:
    SetupItemAdaptor m_parent;
    SetupItemAdaptor m_current;
    std::uint16_t m_typeId;
    std::uint16_t m_count;
    std::int32_t m_index = -1;
};

// A one-byte setting stored under a value id, with a default and an optional hook that
// adjusts a proposed value before it is stored.
struct OneByteSettingField
{
    using Adjust = std::function<std::uint8_t(std::uint8_t)>;

    std::uint8_t value = 0;
    std::uint8_t defaultValue = 0;
    Adjust adjust;

    // Nothing is written (so nothing is recorded or announced) when the item holds the
    // proposed value already; otherwise the adjusted value is stored and kept.
    void store(ValueInterface& item, std::uint16_t vid, std::uint8_t proposed);
};

// A four-byte setting: loads VID_SELF_TEST_ICON_INDEX, its default when absent.
struct FourByteSettingField
{
    std::uint32_t value = 0;
    std::uint32_t defaultValue = 0;

    void load(ValueInterface& item);
};
