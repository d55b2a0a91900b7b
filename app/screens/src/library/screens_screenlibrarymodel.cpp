/*
 * Offers a source's items as model rows and turns the source's signals into model notifications.
 * Normally a signal is passed on at once; between beginDelivery() and endDelivery() changed rows
 * go into a sorted list and a new item list sets a flag, which endDelivery() then works off.
 * setSource() puts an empty source in place of a null one, so the row methods use m_source without
 * testing it.
 */
#include "library/screens_screenlibrarymodel.h"

#include "base/kelm_stringarg.h"

#include <algorithm>

ScreenLibraryModel::ScreenLibraryModel() : ScreenLibraryModel(nullptr) {}

ScreenLibraryModel::ScreenLibraryModel(std::shared_ptr<ScreenLibrarySource> source)
{
    setSource(std::move(source));
}

ScreenLibraryModel::~ScreenLibraryModel()
{
    // The source is shared and may outlive the model. Its signals and its cache would otherwise go
    // on calling an object that is gone.
    if (m_source) {
        m_source->itemChanged.disconnectReceiver(this);
        m_source->itemsChanged.disconnectReceiver(this);
        if (kelm::CacheContext* const cache = m_source->cacheContext())
            cache->removeListener(*this);
    }
}

void ScreenLibraryModel::setSource(std::shared_ptr<ScreenLibrarySource> source)
{
    // Sent while the old source is still in place; notifyReset() closes the change once the new
    // one is connected and can answer for its rows.
    structureAboutToChange.emit();
    if (m_source) {
        m_source->itemChanged.disconnectReceiver(this);
        m_source->itemsChanged.disconnectReceiver(this);
        if (kelm::CacheContext* const cache = m_source->cacheContext())
            cache->removeListener(*this);
    }
    m_source = source ? std::move(source) : std::make_shared<ScreenLibrarySourceNull>();
    m_source->itemChanged.connect(this, [this](int row) { onItemChanged(row); });
    m_source->itemsChanged.connect(this, [this] { onItemsChanged(); });
    if (kelm::CacheContext* const cache = m_source->cacheContext())
        cache->addListener(*this);
    notifyReset();
}

std::shared_ptr<ScreenLibraryItem> ScreenLibraryModel::itemAt(int row) const
{
    return isValidRow(row) ? m_source->getItem(row) : nullptr;
}

bool ScreenLibraryModel::isValidRow(int row) const
{
    return row >= 0 && row < m_source->itemCount();
}

const ScreenInfo& ScreenLibraryModel::screenInfo(int row) const
{
    // Static because a reference is returned. For a valid row the reference points into the item
    // itself, so it is good only as long as the source keeps that item.
    static const ScreenInfo empty;
    const std::shared_ptr<ScreenLibraryItem> item = itemAt(row);
    return item ? item->info() : empty;
}

bool ScreenLibraryModel::thumbnail(int row, wxBitmap& out, const wxSize& size) const
{
    const std::shared_ptr<ScreenLibraryItem> item = itemAt(row);
    return item && item->getThumbnail(out, size);
}

kelm::String ScreenLibraryModel::displayText(const kelm::ModelIndex& index, int role) const
{
    const std::shared_ptr<ScreenLibraryItem> item = itemAt(index.row());
    if (!item)
        return {};
    if (role == kelm::ValueRole::DisplayText && index.column() == 0)
        return item->screenName();
    if (role == kelm::ValueRole::EditText)
        return item->toolTip();
    return {};
}

bool ScreenLibraryModel::setData(const kelm::ModelIndex&, int, const kelm::Variant&)
{
    return false;
}

int ScreenLibraryModel::rowCount(const kelm::ModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows, and a row has no children.
    return parent.isValid() ? 0 : m_source->itemCount();
}

int ScreenLibraryModel::columnCount(const kelm::ModelIndex&) const
{
    return 1;
}

kelm::String ScreenLibraryModel::columnTitle(int, const kelm::ModelIndex&) const
{
    return kelm::translate(L"Screen");
}

void ScreenLibraryModel::emitRowChanged(int row)
{
    emitChanged(kelm::ModelSelection(index(row, 0, kelm::ModelIndex::invalid())));
}

void ScreenLibraryModel::onItemChanged(int row)
{
    if (!m_batching) {
        emitRowChanged(row);
        return;
    }
    // The insertion point keeps the list sorted and free of duplicates: rows 4, 1, 4 end up as 1,
    // 4.
    const auto at = std::lower_bound(m_pendingRows.begin(), m_pendingRows.end(), row);
    if (at == m_pendingRows.end() || *at != row)
        m_pendingRows.insert(at, row);
}

void ScreenLibraryModel::onItemsChanged()
{
    if (m_batching)
        m_resetPending = true;
    else
        notifyReset();
}

void ScreenLibraryModel::beginDelivery()
{
    m_batching = true;
}

void ScreenLibraryModel::endDelivery()
{
    // Batching ends and the rows move to a local list before anything is announced, so a change
    // made by a listener is passed on at once and can't alter the list being walked.
    m_batching = false;
    std::vector<int> rows;
    rows.swap(m_pendingRows);
    if (m_resetPending) {
        m_resetPending = false;
        // A reset makes views read all rows again. The gathered row numbers are dropped, since
        // they may belong to the former list.
        notifyReset();
        return;
    }
    for (const int row : rows)
        emitRowChanged(row);
}
