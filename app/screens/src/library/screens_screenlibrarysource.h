// Sources of the screen library: the ordered list of items a screens view shows, announcing a
// new list (itemsChanged) and a changed item (itemChanged with its row). Here: the empty
// source, the sources over a setup open in memory (all its pages but 0, or a chosen set),
// and the row-0 variants that put the "All Screens" item before the pages.
#pragma once

#include "library/screens_screenlibraryitem.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Screen;
class ScreenImage;
class Setup;
class TagFilterModel;

namespace kelm {
class CacheContext;
}

class ScreenLibrarySource : public kelm::GuardedObject, public std::enable_shared_from_this<ScreenLibrarySource>
{
public:
    ScreenLibrarySource() = default;
    ScreenLibrarySource(const ScreenLibrarySource&) = delete;
    ScreenLibrarySource& operator=(const ScreenLibrarySource&) = delete;
    virtual ~ScreenLibrarySource() = default;

    // (Re)builds the item list.
    virtual void load() = 0;
    virtual int itemCount() const = 0;
    // Empty outside the rows.
    virtual std::shared_ptr<ScreenLibraryItem> getItem(int index) const = 0;
    // By identity; -1 when absent.
    virtual int indexOf(const ScreenLibraryItem* item) const = 0;
    // The first row of that screen number; -1 when none.
    virtual int rowFromPageId(std::uint16_t number) const = 0;
    // 0 for a row without item.
    virtual std::uint16_t pageIdFromRow(int row) const = 0;
    // Adds every row's favourite mark and tags to the counts (TagFilterModel::countEntry),
    // in row order; the counts are neither reset first nor announced. The "All Screens"
    // item is no screen of the library and carries no tags: it is not counted.
    virtual void collectTags(TagFilterModel& tagCounts) const;
    virtual void onPageChanged(std::uint16_t /*number*/) {}
    virtual void onScreenChanged() {}
    // The cache context whose memory cache the items use; null for none.
    virtual kelm::CacheContext* cacheContext() const { return nullptr; }

    kelm::Signal<> itemsChanged;
    kelm::Signal<int> itemChanged;
};

class ScreenLibrarySourceNull final : public ScreenLibrarySource
{
public:
    void load() override {}
    int itemCount() const override { return 0; }
    std::shared_ptr<ScreenLibraryItem> getItem(int) const override { return {}; }
    int indexOf(const ScreenLibraryItem*) const override { return -1; }
    int rowFromPageId(std::uint16_t) const override { return -1; }
    std::uint16_t pageIdFromRow(int) const override { return 0; }
    void collectTags(TagFilterModel&) const override {}
};

// One ScreenLibraryItemSetup per listed page of a setup. std::bad_weak_ptr when the setup
// is being destroyed (it no longer hands out its own reference).
class ScreenLibrarySourceSetupBase : public ScreenLibrarySource
{
public:
    ~ScreenLibrarySourceSetupBase() override;

    int itemCount() const override { return static_cast<int>(m_items.size()); }
    std::shared_ptr<ScreenLibraryItem> getItem(int index) const override;
    int indexOf(const ScreenLibraryItem* item) const override;
    int rowFromPageId(std::uint16_t number) const override;
    std::uint16_t pageIdFromRow(int row) const override;
    // Refreshes the first item of that number and announces its row.
    void onPageChanged(std::uint16_t number) override;
    kelm::CacheContext* cacheContext() const override { return m_cacheContext; }

    // The setup's file path, read again.
    const kelm::String& fileName();
    // The screen's pages but 0 whose items are in the setup, ascending.
    std::vector<std::uint16_t> livePageNumbers() const;
    // Exactly one such page.
    bool isSingleScreen() const;
    // Made on first use over the setup's screen graphics; null when the setup has none.
    ScreenImage* screenImage();
    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    Screen* screen() const { return m_screen; }
    const std::string& sourceId() const { return m_sourceId; }
    // Sources over a setup opened only to preview it close it when they go.
    void setCloseOnDestroy(bool close) { m_closeOnDestroy = close; }

protected:
    ScreenLibrarySourceSetupBase(kelm::CacheContext* cacheContext, const std::shared_ptr<Setup>& setup);

    // The item of that number from the current list (refreshed), else a new one; null when
    // the screen has no such page.
    std::shared_ptr<ScreenLibraryItem> reuseOrMake(std::uint16_t number);
    std::shared_ptr<ScreenLibraryItem> firstOfNumber(std::uint16_t number) const;

    kelm::CacheContext* m_cacheContext;
    std::shared_ptr<Setup> m_setup;
    Screen* m_screen = nullptr;
    std::vector<std::shared_ptr<ScreenLibraryItem>> m_items;
    kelm::String m_fileName;
    std::string m_sourceId;
    std::unique_ptr<ScreenImage> m_screenImage;
    bool m_closeOnDestroy = false;
};

// Every page of the setup's screen but 0, ascending.
class ScreenLibrarySourceSetup : public ScreenLibrarySourceSetupBase
{
public:
    ScreenLibrarySourceSetup(kelm::CacheContext* cacheContext, const std::shared_ptr<Setup>& setup);

    void load() override { reload(); }
    // Items of numbers still listed are kept (refreshed); no signal.
    void reload();
    // reload, then itemsChanged.
    void onScreenChanged() override;
};

// The pages of a chosen set of numbers, ascending; number 0 is the "All Screens" item.
class ScreenLibrarySourceSetupSelection final : public ScreenLibrarySourceSetupBase
{
public:
    ScreenLibrarySourceSetupSelection(kelm::CacheContext* cacheContext, const std::shared_ptr<Setup>& setup);

    // The selection alone decides the items.
    void load() override {}
    // Rebuilds the items; no signal.
    void setSelection(const std::set<std::uint16_t>& numbers);
    const std::set<std::uint16_t>& selection() const { return m_selection; }

private:
    std::set<std::uint16_t> m_selection;
};

// The "All Screens" item at row 0, then the pages. One row more than the pages.
class ScreensListGridLibrarySource : public ScreenLibrarySourceSetup
{
public:
    ScreensListGridLibrarySource(kelm::CacheContext* cacheContext, const std::shared_ptr<Setup>& setup);

    int itemCount() const override;
    std::shared_ptr<ScreenLibraryItem> getItem(int index) const override;
    int indexOf(const ScreenLibraryItem* item) const override;
    int rowFromPageId(std::uint16_t number) const override;
    std::uint16_t pageIdFromRow(int row) const override;
    // Number 0 refreshes the "All Screens" item first.
    void onPageChanged(std::uint16_t number) override;

    const std::shared_ptr<ScreenLibraryItemAllScreens>& allScreens() const { return m_allScreens; }

private:
    std::shared_ptr<ScreenLibraryItemAllScreens> m_allScreens;
};

// The events tab's screens: the same rows.
class ScreenLibrarySourceEventsTab final : public ScreensListGridLibrarySource
{
public:
    using ScreensListGridLibrarySource::ScreensListGridLibrarySource;
};
