// The items of one screen library source as the rows of a one-column model: the screen's
// name as display text, its tool tip as the tool-tip role, read-only. Row changes and new
// lists that arrive while the cache context hands over finished work are gathered and
// announced once each when the hand-over ends, so a tile repaints once per delivery.
#pragma once

#include "library/screens_screenlibraryitem.h"
#include "library/screens_screenlibrarysource.h"

#include "cache/kelm_cachecontext.h"
#include "model/kelm_model.h"

#include <memory>
#include <vector>

class ScreenLibraryModel : public kelm::Model, public kelm::CacheContextListener
{
public:
    // Bound to a new empty source.
    ScreenLibraryModel();
    explicit ScreenLibraryModel(std::shared_ptr<ScreenLibrarySource> source);
    ~ScreenLibraryModel() override;
    ScreenLibraryModel(const ScreenLibraryModel&) = delete;
    ScreenLibraryModel& operator=(const ScreenLibraryModel&) = delete;

    // An empty pointer binds a new empty source. The model resets.
    void setSource(std::shared_ptr<ScreenLibrarySource> source);
    const std::shared_ptr<ScreenLibrarySource>& source() const { return m_source; }

    // Empty outside the rows.
    std::shared_ptr<ScreenLibraryItem> itemAt(int row) const;
    bool isValidRow(int row) const;
    // An empty record outside the rows.
    const ScreenInfo& screenInfo(int row) const;
    // The item's thumbnail; false outside the rows.
    bool thumbnail(int row, wxBitmap& out, const wxSize& size) const;

    // Role 5: the screen's name (column 0); role 6: its tool tip.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;

    void beginDelivery() override;
    void endDelivery() override;

    bool isBatching() const { return m_batching; }
    const std::vector<int>& pendingRows() const { return m_pendingRows; }

private:
    void onItemChanged(int row);
    void onItemsChanged();
    void emitRowChanged(int row);

    std::shared_ptr<ScreenLibrarySource> m_source;
    bool m_batching = false;
    bool m_resetPending = false;
    std::vector<int> m_pendingRows;
};
