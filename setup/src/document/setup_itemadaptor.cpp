#include "document/setup_itemadaptor.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <utility>

ValueInterface& SetupItemAdaptor::target()
{
    if (m_item)
        return *m_item;
    return m_bare;
}

bool SetupItemAdaptor::getValue(std::uint16_t vid, void* buffer, std::size_t size)
{
    return target().getValue(vid, buffer, size);
}

bool SetupItemAdaptor::setValue(std::uint16_t vid, const void* data, std::size_t size)
{
    return target().setValue(vid, data, size);
}

bool SetupItemAdaptor::hasValue(std::uint16_t vid)
{
    return target().hasValue(vid);
}

std::uint32_t SetupItemAdaptor::valueSize(std::uint16_t vid, int flag)
{
    return target().valueSize(vid, flag);
}

bool SetupItemAdaptor::setUtf16(std::uint16_t vid, const wchar_t* text)
{
    return target().setUtf16(vid, text);
}

bool SetupItemAdaptor::getUtf16(std::uint16_t vid, std::wstring& out)
{
    return target().getUtf16(vid, out);
}

bool SetupItemAdaptor::valueIds(std::vector<std::uint16_t>& out)
{
    return target().valueIds(out);
}

std::uint32_t SetupItemAdaptor::storedSize(std::uint16_t vid)
{
    return target().storedSize(vid);
}

bool SetupItemAdaptor::deleteValue(std::uint16_t vid)
{
    return target().deleteValue(vid);
}

bool SetupItemAdaptor::setRawString(std::uint16_t vid, const char* text)
{
    return target().setRawString(vid, text);
}

bool SetupItemAdaptor::setUtf8(std::uint16_t vid, const char* text)
{
    return target().setUtf8(vid, text);
}

bool SetupItemAdaptor::setData(std::uint32_t size, const void* data)
{
    return target().setData(size, data);
}

bool SetupItemAdaptor::insertData(const OB5_Location& source)
{
    return target().insertData(source);
}

bool SetupItemAdaptor::getRawString(std::uint16_t vid, std::string& out)
{
    return target().getRawString(vid, out);
}

bool SetupItemAdaptor::getUtf8(std::uint16_t vid, std::string& out)
{
    return target().getUtf8(vid, out);
}

std::uint32_t SetupItemAdaptor::getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size)
{
    return target().getUtf8Buffer(vid, buffer, size);
}

void SetupItemAdaptor::getValues(std::span<OB5_ValueRead> reads)
{
    if (const OB5_Item stored = storageItem())
        Obsidia5::readStoredValues(stored, reads);
    else
        target().getValues(reads);
}

std::uint32_t SetupItemAdaptor::getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size)
{
    return target().getUtf16Buffer(vid, buffer, size);
}

namespace {

SetupItemAdaptor adaptorOf(const kelm::RCPtr<SetupItem>& item)
{
    return SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(static_cast<SetupItemImpl*>(item.get())));
}

} // namespace

SetupItemAdaptor SetupItemAdaptor::childAt(std::uint16_t typeId, std::int32_t index) const
{
    if (m_item)
        return adaptorOf(m_item->childAt(typeId, index));
    OB5_Item child = m_storage ? OB5_getItem(m_storage, typeId, index) : nullptr;
    return child ? SetupItemAdaptor(child) : SetupItemAdaptor();
}

SetupItemAdaptor SetupItemAdaptor::parent() const
{
    if (m_item)
        return adaptorOf(m_item->parentItem());
    OB5_Item up = m_storage ? OB5_getParent(m_storage) : nullptr;
    return up ? SetupItemAdaptor(up) : SetupItemAdaptor();
}

SetupItemAdaptor SetupItemAdaptor::findGauge(const char* utf8Name) const
{
    if (m_item)
        return adaptorOf(m_item->findLocalUtf8(TID_GAUGE, VID_NAME, utf8Name));
    OB5_Item gauge = m_storage ? OB5_findShallowUtf8(m_storage, TID_GAUGE, VID_NAME, utf8Name) : nullptr;
    return gauge ? SetupItemAdaptor(gauge) : SetupItemAdaptor();
}

SetupItemAdaptor SetupItemAdaptor::groupAt(std::int32_t index) const
{
    if (m_item)
        return SetupItemAdaptor(m_item->implChildAt(TID_GROUP, index));
    if (!m_storage || index < 0 || index >= OB5_getItemCount(m_storage, TID_GROUP))
        return {};
    return SetupItemAdaptor(OB5_getItem(m_storage, TID_GROUP, index));
}

SetupItemAdaptor SetupItemAdaptor::reference(std::uint16_t referenceId) const
{
    if (m_item) {
        kelm::RCPtr<SetupItem> target = m_item->getReference(referenceId);
        return target && target->isAttached() ? adaptorOf(target) : SetupItemAdaptor();
    }
    OB5_Item target = m_storage ? OB5_getReference(m_storage, referenceId) : nullptr;
    return target && !OB5_isItemDetached(target) ? SetupItemAdaptor(target) : SetupItemAdaptor();
}

std::uint16_t SetupItemAdaptor::typeId() const
{
    if (m_item)
        return m_item->typeId();
    return m_storage ? OB5_getTid(m_storage, nullptr) : 0;
}

bool SetupItemAdaptor::isAttached() const
{
    if (m_item)
        return m_item->isAttached();
    return m_storage && !OB5_isItemDetached(m_storage);
}

bool SetupItemAdaptor::isSameItem(const SetupItemAdaptor& other) const
{
    const OB5_Item mine = storageItem();
    return mine != nullptr && mine == other.storageItem();
}

SetupItemAdaptor SetupItemAdaptor::appendChild(std::uint16_t typeId)
{
    if (m_item)
        return adaptorOf(m_item->insertChild(typeId, -1));
    if (!m_storage || OB5_appendItems(m_storage, typeId, 1) != 0)
        return {};
    return childAt(typeId, OB5_getItemCount(m_storage, typeId) - 1);
}

void SetupItemAdaptor::remove()
{
    if (m_item)
        m_item->removeFromParent();
    else if (m_storage)
        OB5_deleteItem(m_storage);
}

bool SetupItemAdaptor::setReference(std::uint16_t referenceId, std::uint16_t keyVid, const SetupItemAdaptor& target)
{
    if (m_item)
        return target.m_item && m_item->setReference(referenceId, keyVid, *target.m_item);
    if (!m_storage || !target.m_storage || target.m_item)
        return false;
    return OB5_createReference(m_storage, referenceId, keyVid, target.m_storage) == 0;
}

std::int32_t SetupItemAdaptor::childCount(std::uint16_t typeId) const
{
    if (m_item)
        return m_item->childCount(typeId);
    return m_storage ? std::max(OB5_getItemCount(m_storage, typeId), 0) : 0;
}

SetupItemChildIterator SetupItemAdaptor::children(std::uint16_t typeId) const
{
    return SetupItemChildIterator(*this, typeId);
}

SetupItemAdaptor SetupItemAdaptor::findFontItem(const kelm::String& fontName, std::int32_t style) const
{
    for (const SetupItemAdaptor& gauge : children(TID_GAUGE)) {
        kelm::String name;
        if (const_cast<SetupItemAdaptor&>(gauge).readString(VID_FONT, name) && name == fontName)
            return gauge.groupAt(style);
    }
    return {};
}

SetupItemChildIterator::SetupItemChildIterator(SetupItemAdaptor parent, std::uint16_t typeId)
    : m_parent(std::move(parent)), m_typeId(typeId)
{
    // The iterator counts in 16 bits, as the stored index of a child does.
    m_count = static_cast<std::uint16_t>(std::min(m_parent.childCount(typeId), 0xFFFF));
}

SetupItemChildIterator SetupItemChildIterator::begin() const
{
    SetupItemChildIterator first(*this);
    first.m_index = -1;
    first.m_current = {};
    ++first;
    return first;
}

SetupItemChildIterator SetupItemChildIterator::end() const
{
    SetupItemChildIterator last(*this);
    last.m_current = {};
    last.m_index = m_count;
    return last;
}

SetupItemChildIterator& SetupItemChildIterator::operator++()
{
    if (m_index < 0)
        m_index = 0;
    else
        ++m_index;
    if (m_index < m_count) {
        m_current = m_parent.childAt(m_typeId, m_index);
        if (!m_current.isValid())
            m_index = m_count;
    } else {
        m_current = {};
        m_index = m_count;
    }
    return *this;
}

bool SetupItemChildIterator::operator==(const SetupItemChildIterator& other) const
{
    return m_index == other.m_index && m_current.isValid() == other.m_current.isValid();
}

void OneByteSettingField::store(ValueInterface& item, std::uint16_t vid, std::uint8_t proposed)
{
    if (item.hasValue(vid)) {
        std::uint8_t stored = defaultValue;
        item.getValueTP(vid, stored);
        value = stored;
        if (stored == proposed)
            return;
    }
    value = adjust ? adjust(proposed) : proposed;
    item.insertValueT<std::uint8_t>(vid, value);
}

void FourByteSettingField::load(ValueInterface& item)
{
    value = defaultValue;
    item.getValueTP(VID_SELF_TEST_ICON_INDEX, value);
}
