// Graphic sources: what a gauge shows as its image. A source is one fixed graphic of the
// setup's library (GraphicSourceFile over a TID_BITMAP item), a graphic chosen at run time by
// the value of a selector channel (GraphicSourceInput over the channel's item), or nothing
// (the one GraphicSourceNull). The graphic models own the file and input sources; gauges,
// pickers and lists hold guarded pointers to them.
//
// In a gauge's item the choice is a reference: id 69 to a TID_BITMAP item keyed by
// VID_FILE_NAME for a fixed graphic, id 1 to a channel item keyed by VID_NAME for a selected
// one, neither for none.
//
// A selector channel's entries are the TID_GROUP children of its selector item (the item its
// reference 65 leads to), in child order: VID_DOUBLE is the channel value that picks the
// entry; VID_DURATION, VID_ON_TIME and VID_OFF_TIME time it; entry 0 also holds the self-test
// settings. The entries' graphics are references on the channel item itself: entry 0 uses
// id 69 (its alternative 107), entry n >= 1 uses n + 999 (its alternative n + 1999).
//
// Reads never throw: whatever cannot be resolved (a missing or dangling reference, a detached
// item, a name no graphic bears) reads as nothing. Only writes throw: kelm::Exception "Could
// not create reference" when a reference cannot be made, and the value-size check of the
// self-test index. GUI thread only, except nullSource's one-time creation.
#pragma once

#include "graphics/setup_graphic.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <memory>

class GraphicSourceInput;
class SetupChannel;

// Reference ids of a gauge item and of a selector channel's item.
inline constexpr std::uint16_t GraphicSourceInputRef = 1;
inline constexpr std::uint16_t GraphicSourceSelectorRef = 65;
inline constexpr std::uint16_t GraphicSourceGraphicRef = 69;
inline constexpr std::uint16_t GraphicSourceAltGraphicRef = 107;

// The text roles of the graphic lists (GraphicSource::text).
inline constexpr int GraphicSourceRoleFileName = 5;
inline constexpr int GraphicSourceRoleDisplayName = 6;
inline constexpr int GraphicSourceRolePath = 17;

class GraphicSource : public kelm::GuardedObject
{
public:
    GraphicSource(const GraphicSource&) = delete;
    GraphicSource& operator=(const GraphicSource&) = delete;
    ~GraphicSource() override = default;

    // The name the source is found by, and its full form (for a file: the whole stored path).
    virtual kelm::String name() const = 0;
    virtual kelm::String fullName() const = 0;
    // Stores the source as a gauge item's choice (references 69 and 1; see the classes).
    virtual void writeTo(SetupItem& gaugeItem) = 0;
    // The graphic to show for a channel value.
    virtual kelm::GuardedPtr<Graphic> graphicForValue(double value) = 0;
    virtual kelm::GuardedPtr<Graphic> graphicAt(int index) = 0;
    virtual double valueAt(int index) const = 0;
    virtual int count() const = 0;
    // Lets go of what is held in memory; a later read loads or computes it again where the
    // class can.
    virtual void unload() = 0;
    virtual void refresh() = 0;
    // The text of a list column: roles 5 (file name), 6 (display name) and 17 (path).
    virtual kelm::String text(int role) const = 0;
    virtual kelm::RCPtr<SetupItem> item() const = 0;
    virtual bool isInput() const = 0;
    virtual kelm::GuardedPtr<GraphicSourceInput> asInput() = 0;

    // The one null source, made on first use (thread-safe) and kept until the process ends.
    static kelm::GuardedPtr<GraphicSource> nullSource();
    // The source a gauge item stores: reference 69 first (the setup's file source of the
    // bitmap; null when the setup has none for it), then reference 1 (the setup's input
    // source of the channel), else the null source, also for a null item.
    static kelm::GuardedPtr<GraphicSource> fromGaugeItem(const kelm::RCPtr<SetupItem>& gaugeItem);

    // graphicAt(0)'s thumbnail; a null bitmap without graphic.
    wxBitmap thumbnail(const wxSize& size);
    // False when an entry other than index has a graphic; else whether entry index has one.
    bool hasOnlyGraphicAt(int index);
    // The size of the first entry, from 0 upwards, that has a graphic; 0 x 0 when none has.
    wxSize firstGraphicSize();

protected:
    GraphicSource() = default;
};

class GraphicSourceNull final : public GraphicSource
{
public:
    GraphicSourceNull() = default;

    kelm::String name() const override { return {}; }
    kelm::String fullName() const override { return {}; }
    // Clears references 69 and 1.
    void writeTo(SetupItem& gaugeItem) override;
    kelm::GuardedPtr<Graphic> graphicForValue(double) override { return {}; }
    kelm::GuardedPtr<Graphic> graphicAt(int) override { return {}; }
    double valueAt(int) const override { return 0.0; }
    int count() const override { return 0; }
    void unload() override {}
    void refresh() override {}
    kelm::String text(int) const override { return {}; }
    kelm::RCPtr<SetupItem> item() const override { return {}; }
    bool isInput() const override { return false; }
    kelm::GuardedPtr<GraphicSourceInput> asInput() override { return {}; }
};

class GraphicSourceFile final : public GraphicSource
{
public:
    // Takes the graphic over: its item and its path become the source's. A null graphic
    // makes a source without item or graphic.
    explicit GraphicSourceFile(std::unique_ptr<Graphic> graphic);
    ~GraphicSourceFile() override;

    // The last component of the file name, and the whole file name.
    kelm::String name() const override;
    kelm::String fullName() const override { return m_fileName; }
    // Clears reference 1, refreshes, and when a graphic is held points reference 69 at its
    // item by VID_FILE_NAME. An unloaded source leaves reference 69 as it is.
    void writeTo(SetupItem& gaugeItem) override;
    kelm::GuardedPtr<Graphic> graphicForValue(double value) override;
    // Refreshes, then the graphic, whatever the index.
    kelm::GuardedPtr<Graphic> graphicAt(int index) override;
    double valueAt(int) const override { return 0.0; }
    int count() const override { return 1; }
    // Frees the graphic; graphicAt answers null from then on.
    void unload() override;
    // Reads the file name again from the attached item.
    void refresh() override;
    // The graphic's file fields: 5 the file name, 6 the display name, 17 the path; empty for
    // other roles or without graphic.
    kelm::String text(int role) const override;
    kelm::RCPtr<SetupItem> item() const override { return m_item; }
    bool isInput() const override { return false; }
    kelm::GuardedPtr<GraphicSourceInput> asInput() override { return {}; }

    // The owned graphic; null after unload.
    Graphic* graphic() const { return m_graphic.get(); }

private:
    kelm::RCPtr<SetupItem> m_item;
    kelm::String m_fileName;
    std::unique_ptr<Graphic> m_graphic;
};

class GraphicSourceInput final : public GraphicSource
{
public:
    // On a channel item (a TID_OUTPUT whose reference 65 leads to its selector item).
    explicit GraphicSourceInput(kelm::RCPtr<SetupItem> channelItem);
    ~GraphicSourceInput() override;

    // The channel item's VID_NAME, both.
    kelm::String name() const override;
    kelm::String fullName() const override { return name(); }
    // Clears reference 69; points reference 1 at the channel item by VID_NAME while it is
    // attached, else clears reference 1.
    void writeTo(SetupItem& gaugeItem) override;
    // The graphic of the first entry whose VID_DOUBLE, truncated toward zero to a 32-bit
    // integer, equals the value truncated the same way; entry 0's graphic when none does,
    // also for a NaN or a value outside the 32-bit range (these match no entry). The answer
    // is kept for the value: the same value asked again answers from the cache until
    // refresh or unload.
    kelm::GuardedPtr<Graphic> graphicForValue(double value) override;
    // The graphic of the setup named by the VID_FILE_NAME of reference graphicRefId(index).
    kelm::GuardedPtr<Graphic> graphicAt(int index) override;
    // VID_DOUBLE of the entry; 0 when absent.
    double valueAt(int index) const override;
    // The number of entries; 0 without selector item.
    int count() const override;
    // Drops the cached graphic and sets the cached value back to 0.
    void unload() override;
    // Drops the cached graphic.
    void refresh() override;
    // name(), whatever the role.
    kelm::String text(int role) const override;
    kelm::RCPtr<SetupItem> item() const override { return m_item; }
    bool isInput() const override { return true; }
    kelm::GuardedPtr<GraphicSourceInput> asInput() override { return this; }

    // The TID_BITMAP_SEL item reference 65 of the channel item leads to; null when detached
    // or when the reference leads to nothing or to another kind of sensor item.
    kelm::RCPtr<SetupItem> selectorItem() const;
    // The setup's channel of the channel item, and that channel's item; null when none.
    kelm::GuardedPtr<SetupChannel> channel() const;
    kelm::RCPtr<SetupItem> channelItem() const;

    static std::uint16_t graphicRefId(int index);
    static std::uint16_t altGraphicRefId(int index);
    kelm::GuardedPtr<Graphic> altGraphicAt(int index);
    // A live graphic with an item: the reference of the entry points at that item by
    // VID_FILE_NAME; otherwise the reference is cleared.
    void setGraphicAt(int index, const kelm::GuardedPtr<Graphic>& graphic);
    void setAltGraphicAt(int index, const kelm::GuardedPtr<Graphic>& graphic);

    // Entry 0's VID_SELF_TEST_ICON_INDEX and VID_SELF_TEST_DELAY: 0 when absent or without
    // entry 0, where the writes write nothing.
    int selfTestIconIndex() const;
    void setSelfTestIconIndex(int index);
    double selfTestDelay() const;
    void setSelfTestDelay(double delay);

    // Adds or removes entries at the end until there are n; nothing when n < 2 or without
    // selector item.
    void setEntryCount(int n);
    // A new last entry valued one above the last one when there are at least two, else 0.
    void addEntry();
    // With more than two entries: removes the last one and its graphic reference (the
    // alternative graphic's reference stays).
    void removeLastEntry();

private:
    kelm::GuardedPtr<Graphic> graphicOfReference(std::uint16_t referenceId) const;
    void setGraphicReference(std::uint16_t referenceId, const kelm::GuardedPtr<Graphic>& graphic);
    // The entry of the index; null out of range or without selector item.
    kelm::RCPtr<SetupItem> entryAt(int index) const;

    kelm::RCPtr<SetupItem> m_item;
    double m_cachedValue = 0.0;
    kelm::GuardedPtr<Graphic> m_cachedGraphic;
};

// Appends a TID_GROUP entry to a selector item: VID_DOUBLE = value, and VID_DURATION,
// VID_ON_TIME and VID_OFF_TIME = 0. Null when nothing could be appended.
kelm::RCPtr<SetupItem> appendSelectorEntry(SetupItem& selectorItem, double value);

