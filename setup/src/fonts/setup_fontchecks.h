// Two checks of the fonts of gauges before a setup goes to the display.
//
// The charset check: a bitmap font shows texts as bytes of the setup's custom code page, a
// vector font shows Unicode, so a channel with non-ASCII texts shown by gauges of both kinds
// cannot be right for both. The export reports such channels and converts every text that
// bitmap fonts show into code page bytes; the setup check only reports them.
//
// The embedded-font check: every vector-font gauge must name a font the setup embeds (the
// gauges of page 0x7FFF define them); the definitions in use are marked.
//
// Both work on the stored items below a display root (fonts/setup_fonttables.h): screen pages
// (TID_SCREEN_PAGES), their gauges (TID_GAUGE) and the gauges' group members (TID_GROUP).
#pragma once

#include "fonts/setup_fontcodepage.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

// Where the export's report lines go.
class ExportMessageSink
{
public:
    virtual ~ExportMessageSink() = default;
    virtual void report(kelm::logging::Level level, const kelm::String& message) = 0;

protected:
    ExportMessageSink() = default;
    ExportMessageSink(const ExportMessageSink&) = default;
    ExportMessageSink& operator=(const ExportMessageSink&) = default;
};

// Whether a stored value holds text: a variable or long variable size value whose id is a
// text id, the digests VID_RAW_MD5 and VID_SHA_DIGEST excepted.
bool isTextValue(std::uint16_t vid);

// A stored text as UTF-8. The text is its bytes up to the first NUL (all of them without
// one). A byte 3 right after the NUL marks UTF-8; without the marker, bytes that are valid
// UTF-8 are UTF-8 too (this engine writes texts so), anything else is code page 1252.
std::string storedTextToUtf8(std::span<const std::uint8_t> stored);

// Items in the order they were first added, each once.
class StorageItemSet
{
public:
    bool insert(OB5_Item item);
    bool contains(OB5_Item item) const { return m_members.contains(item); }
    const std::vector<OB5_Item>& items() const { return m_items; }
    void clear();

private:
    std::vector<OB5_Item> m_items;
    std::unordered_set<OB5_Item> m_members;
};

class FontCharsetCheck
{
public:
    // Reference ids that lead from a gauge or channel to the channels it shows or uses, and
    // the one from a channel to its source.
    static constexpr std::uint16_t FirstInputReference = 1;
    static constexpr std::uint16_t LastInputReference = 64;
    static constexpr std::uint16_t SourceReference = 65;
    static constexpr std::uint16_t ExtraInputReference = 66;

    // Reports go to the sink, or to the application log when there is none.
    FontCharsetCheck(ExportMessageSink* sink, OB5_Item displayRoot, FontCodePageTable codePage);

    // Sorts the gauges the display draws (isDrawnPage) by the kind of their font, and the
    // channels they show, directly or through other channels, with the text sources of those
    // channels by the same kind. A gauge without a VID_FONT of its own takes the kind of its
    // first group member that has one; a gauge with neither is left out. Reference cycles
    // are walked once.
    void collect();

    // The channel is shown by gauges of both kinds and it or its source holds a non-ASCII
    // text anywhere in its tree (its name included).
    bool isConflict(OB5_Item channel) const;

    // The export's step for the bitmap channels, in the order collected: a conflict goes to
    // the sink at level Warning (the log without one), then the channel's texts are converted.
    void reportConflicts();

    // Rewrites every text of the item and of all items below it, VID_NAME excepted, as bytes
    // of the code page followed by one NUL (a character without a byte becomes a space). An
    // item already converted by this check is left alone: converting code page bytes again
    // would read them as another encoding. Detached items are skipped.
    void convertTexts(OB5_Item item);

    // The export's and the setup check's text for a channel in conflict.
    static kelm::String exportConflictMessage(const kelm::String& channelName);
    static kelm::String setupCheckConflictMessage(const kelm::String& channelName);

    const StorageItemSet& bitmapGauges() const { return m_bitmapGauges; }
    const StorageItemSet& vectorGauges() const { return m_vectorGauges; }
    const StorageItemSet& bitmapChannels() const { return m_bitmapChannels; }
    const StorageItemSet& vectorChannels() const { return m_vectorChannels; }
    const StorageItemSet& bitmapSources() const { return m_bitmapSources; }
    const StorageItemSet& vectorSources() const { return m_vectorSources; }
    // Every channel whose references the collection followed for gauges of the kind.
    const std::unordered_set<OB5_Item>& walkedChannels(bool vector) const { return vector ? m_walkedVector : m_walkedBitmap; }

private:
    enum class FontKind
    {
        Bitmap,
        Vector,
    };

    // `holdsFont`: whether the gauge itself holds a VID_FONT value.
    void collectGauge(OB5_Item gauge, bool holdsFont);
    void collectChannels(OB5_Item item, FontKind kind);
    void convertValue(OB5_Item item, std::uint16_t vid) const;

    ExportMessageSink* m_sink;
    OB5_Item m_displayRoot;
    FontCodePageTable m_codePage;
    StorageItemSet m_bitmapGauges;
    StorageItemSet m_vectorGauges;
    StorageItemSet m_bitmapChannels;
    StorageItemSet m_vectorChannels;
    StorageItemSet m_bitmapSources;
    StorageItemSet m_vectorSources;
    // The channels whose references were followed, by kind.
    std::unordered_set<OB5_Item> m_walkedBitmap;
    std::unordered_set<OB5_Item> m_walkedVector;
    std::unordered_set<OB5_Item> m_converted;
};

class EmbeddedFontReferences
{
public:
    explicit EmbeddedFontReferences(OB5_Item displayRoot);

    // The gauges with a non-empty VID_FONT on page 0x7FFF of the display root, in order; each
    // loses its VID_ITEM_IN_USE.
    void collectDefinitions();

    // For a vector-font gauge or group member with a non-empty VID_FONT: marks the first
    // definition of exactly that name as in use (VID_ITEM_IN_USE 1), and throws
    // kelm::Exception "Invalid embedded font reference '<font>' on gauge '<gauge>' on
    // Screen: <screen>" when there is none; <gauge> is the name of the group's gauge for a
    // member, <screen> the page's name, or its number when it has none. Anything else, and
    // a detached item, is passed over.
    void checkGauge(OB5_Item item);

    const std::vector<kelm::String>& names() const { return m_names; }
    const std::vector<OB5_Item>& definitions() const { return m_definitions; }

private:
    OB5_Item m_displayRoot;
    std::vector<kelm::String> m_names;
    std::vector<OB5_Item> m_definitions;
};
