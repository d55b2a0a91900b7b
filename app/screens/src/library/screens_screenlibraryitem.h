// The screens the library lists: the record each one carries, the item interface every source
// hands out, the item of a page of a setup open in memory and the "All Screens" item that
// stands for every screen at once; and the two pieces of arithmetic and drawing the items and
// views share (the thumbnail height of a requested size, the "All Screens" picture).
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <string>

class ScreenPage;
class Setup;

namespace kelm {
class Archive;
}
class ScreenLibrarySourceSetupBase;

// What the library knows of one screen. The image hash stays empty for live setups.
struct ScreenInfo
{
    std::uint16_t page = 0;
    std::string imageHash;
    kelm::String name;
    kelm::String comment;
    // Tag names separated by ";".
    kelm::String tags;
    bool favourite = false;
    bool used = false;
    bool isDefault = false;
    bool hasEvents = false;
    bool enabled = false;

    // One routine reads and writes: the attributes "page", "image_hash", "name", "favourite",
    // "enabled", "used", "is_default", "has_events", then the elements "comment" and "tags".
    // Reading leaves the field of a missing attribute or element as it was.
    void serialize(kelm::Archive& archive);

    bool operator==(const ScreenInfo&) const = default;
};

class ScreenLibraryItem : public kelm::GuardedObject, public std::enable_shared_from_this<ScreenLibraryItem>
{
public:
    ScreenLibraryItem() = default;
    ScreenLibraryItem(const ScreenLibraryItem&) = delete;
    ScreenLibraryItem& operator=(const ScreenLibraryItem&) = delete;
    virtual ~ScreenLibraryItem() = default;

    virtual std::uint16_t screenNumber() const = 0;
    virtual const kelm::String& screenName() const = 0;
    // The file the screen comes from.
    virtual const kelm::String& fileName() const = 0;
    virtual kelm::String toolTip() const = 0;
    // FILETIME of the source file; 0 when not known.
    virtual std::uint64_t modifiedTime() const { return 0; }
    virtual const ScreenInfo& info() const = 0;
    // True when out holds a usable thumbnail now. A 0 × 0 size asks for the native-size image.
    // GUI thread: bitmaps are made here only.
    virtual bool getThumbnail(wxBitmap& out, const wxSize& size) = 0;
    // Copies the screen into the target page.
    virtual void assignTo(ScreenPage& target) = 0;
    virtual bool isDefaultPage() const { return false; }
    // Number 0 or above 100.
    virtual bool isSpecialScreen() const;
    // The screen's picture at its native size; invalid when there is none. Any thread that
    // may use the item's setup: no bitmap is made.
    virtual wxImage fullImage() = 0;
    virtual void refresh() {}
};

// A page of a setup open in memory. Lives no longer than its source, which owns it. The page
// is watched, not held: an item whose page went (or whose page's item left the setup) keeps
// its last record and has no picture.
class ScreenLibraryItemSetup : public ScreenLibraryItem
{
public:
    ScreenLibraryItemSetup(ScreenLibrarySourceSetupBase& source, const std::shared_ptr<ScreenPage>& page);

    std::uint16_t screenNumber() const override;
    const kelm::String& screenName() const override { return m_info.name; }
    const kelm::String& fileName() const override;
    // Name, "Tags: …" (or "none"), comment, one a line.
    kelm::String toolTip() const override;
    const ScreenInfo& info() const override { return m_info; }
    // Thumbnails are kept in the source's memory cache under the page's revision and height:
    // an edited page is never shown stale. An invalid picture stores nothing.
    bool getThumbnail(wxBitmap& out, const wxSize& size) override;
    // Copies the page with what its gauges need onto the target, in one undo step.
    void assignTo(ScreenPage& target) override;
    bool isDefaultPage() const override;
    // VID_PREDEFINED, number 0, or a number above the display's screen count.
    bool isSpecialScreen() const override;
    // Kind-2 setups: the page's stored picture (VID_DATA); others: rendered live.
    wxImage fullImage() override;
    // The record read afresh from the page.
    void refresh() override;

    // Null once the page is gone.
    std::shared_ptr<ScreenPage> page() const { return m_page.lock(); }
    // Null also once the page's item left the setup.
    std::shared_ptr<ScreenPage> livePage() const;
    const std::string& keyPrefix() const { return m_keyPrefix; }
    // The memory-cache key of a thumbnail of height h.
    std::string thumbnailKey(int height) const;

private:
    ScreenLibrarySourceSetupBase* m_source;
    std::weak_ptr<ScreenPage> m_page;
    ScreenInfo m_info;
    std::string m_keyPrefix;
};

// Row 0 of the screens lists: every screen at once.
class ScreenLibraryItemAllScreens : public ScreenLibraryItem
{
public:
    explicit ScreenLibraryItemAllScreens(std::shared_ptr<Setup> setup);

    std::uint16_t screenNumber() const override { return 0; }
    const kelm::String& screenName() const override { return m_info.name; }
    const kelm::String& fileName() const override;
    kelm::String toolTip() const override { return m_info.name; }
    const ScreenInfo& info() const override { return m_info; }
    // One picture kept, drawn again only for another size; always true.
    bool getThumbnail(wxBitmap& out, const wxSize& size) override;
    // kelm::Exception "Invalid request".
    void assignTo(ScreenPage& target) override;
    bool isSpecialScreen() const override { return true; }
    wxImage fullImage() override;
    // Has-events from page 0; false without a setup.
    void refresh() override;

private:
    ScreenInfo m_info;
    wxBitmap m_thumbnail;
    std::shared_ptr<Setup> m_setup;
};

// The height of a thumbnail asked for at requested on a screen of screen's size: limited by
// the requested width in the screen's proportion, the screen's height for none, never taller
// than the screen.
int thumbnailHeight(const wxSize& requested, const wxSize& screen);

// The "All Screens" picture: a dark ground with the asterisk mark in the centred square.
wxBitmap allScreensThumbnail(const wxSize& size);
