#include "screens/setup_tagsmodel.h"

#include "document/setup_itemadaptor.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <utility>

TagsModel::TagsModel(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)), m_vid(VID_TAGS)
{
    if (m_item)
        m_item->addListener(this);
    load();
}

TagsModel::~TagsModel()
{
    if (m_item)
        m_item->removeListener(this);
}

void TagsModel::load()
{
    const kelm::String text = m_item ? m_item->getString(m_vid) : kelm::String();
    if (text == m_stored)
        return;
    m_stored = text;
    rebuild();
}

void TagsModel::rebuild()
{
    replaceRows(kelm::splitString(m_stored, L';', false));
}

void TagsModel::replaceRows(std::vector<kelm::String> names)
{
    const std::size_t before = rows().size();
    rows().clear();
    if (before > 0)
        rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, static_cast<int>(before - 1));
    if (!names.empty()) {
        rows() = std::move(names);
        rowsInserted.emit(kelm::ModelIndex::invalid(), 0, static_cast<int>(rows().size() - 1));
    }
    emitReset();
}

void TagsModel::store()
{
    const kelm::String joined = kelm::joinStrings(rows(), kelm::String(L";"));
    // A name holding ";" or nothing reads back as other rows: the rows become what the text
    // will read as, and the text is written in that tidy form.
    std::vector<kelm::String> names = kelm::splitString(joined, L';', false);
    const kelm::String text = kelm::joinStrings(names, kelm::String(L";"));
    if (names != rows())
        replaceRows(std::move(names));
    if (text == m_stored)
        return;
    m_stored = text;
    if (m_item)
        m_item->setUtf16(m_vid, text.c_str());
}

bool TagsModel::addUnique(const kelm::String& name)
{
    if (std::find(rows().begin(), rows().end(), name) != rows().end())
        return false;
    rows().push_back(name);
    const int row = static_cast<int>(rows().size() - 1);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    emitReset();
    return true;
}

namespace {

kelm::String itemDisplayName(const kelm::RCPtr<SetupItem>& item)
{
    const auto* impl = dynamic_cast<const SetupItemImpl*>(item.get());
    return impl ? impl->displayName() : kelm::translate(L"Item");
}

} // namespace

void TagsModel::addTag(const kelm::String& name)
{
    const kelm::SetupUndoScope scope(*m_item->setup(),
                                     kelm::String(kelm::translate(L"Add tag \"%0\" to %1").arg(name).arg(itemDisplayName(m_item))));
    addUnique(name);
    store();
}

void TagsModel::addTags(const std::vector<kelm::String>& names)
{
    if (names.size() == 1) {
        addTag(names.front());
        return;
    }
    const kelm::SetupUndoScope scope(*m_item->setup(),
                                     kelm::String(kelm::translate(L"Add multiple tags to %1").arg(itemDisplayName(m_item))));
    for (const kelm::String& name : names)
        addUnique(name);
    store();
}

void TagsModel::removeTag(const kelm::String& name)
{
    const kelm::SetupUndoScope scope(
        *m_item->setup(), kelm::String(kelm::translate(L"Remove tag \"%0\" from %1").arg(name).arg(itemDisplayName(m_item))));
    bool removed = false;
    // From the last row down, so that the announced rows are the rows as they stood.
    for (int row = static_cast<int>(rows().size()) - 1; row >= 0; --row) {
        if (rows()[static_cast<std::size_t>(row)] == name) {
            removeAt(row);
            removed = true;
        }
    }
    if (removed)
        emitReset();
    store();
}

void TagsModel::serialize(kelm::Archive& archive)
{
    archive.serializeSequence(rows());
    if (archive.isLoading()) {
        // Names never hold empty entries, as a read of the item gives.
        std::erase_if(rows(), [](const kelm::String& name) { return name.empty(); });
        emitReset();
        store();
    }
}

void TagsModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    if (event.has(NODE_ITEM | NODE_VALUE_CHANGED) && event.node().get() == m_item.get())
        load();
}

kelm::String formatTagsText(const kelm::String& tags)
{
    if (tags.empty())
        return kelm::translate(L"Tags: %0").arg(kelm::translate(L"none"));
    std::wstring shown;
    for (const wchar_t c : tags.ToStdWstring()) {
        if (c == L';')
            shown += L", ";
        else
            shown += c;
    }
    return kelm::translate(L"Tags: %0").arg(kelm::String(shown));
}

kelm::String TagsEditorPolicy::textOf(const kelm::RCPtr<SetupItem>& /*item*/) const
{
    return kelm::translate(L"{tags}");
}

kelm::Variant TagsEditorPolicy::variantOf(const kelm::RCPtr<SetupItem>& /*item*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Tags: Property not convertable to variant"));
}

std::optional<kelm::RCPtr<SetupItem>> TagsEditorPolicy::parseText(const kelm::String& /*text*/) const
{
    return std::nullopt;
}

std::optional<kelm::RCPtr<SetupItem>> TagsEditorPolicy::parseVariant(const kelm::Variant& /*variant*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Tags: Property not convertable from variant"));
}
