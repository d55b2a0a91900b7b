// The tiles of the screen library: where a tile's parts go in a cell (TileLayout, window-free)
// and the grid cell renderer that draws a ScreenLibraryModel row as a tile: the framed
// thumbnail of the screen and its name beside it, a grey veil over a disabled screen and,
// where asked, the events mark of a page that holds keypad events. Cells lower than 50
// device-independent pixels draw the compact one-line tile.
#pragma once

#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/gdicmn.h>

#include <array>
#include <functional>

class ScreenLibraryModel;

class TileLayout
{
public:
    // Cells lower than this (device-independent pixels) are laid out compact, for good.
    static constexpr int CompactBelow = 50;
    static constexpr int Pad = 10;
    static constexpr int CompactPad = 2;
    static constexpr int Gap = 5;
    // Thumbnails have the shape of an 800 × 480 screen whatever the screen's size.
    static constexpr int ThumbnailWidthRatio = 800;
    static constexpr int ThumbnailHeightRatio = 480;

    enum Line { Heading, File, Date, Tags, Comment, LineCount };

    // Device-independent pixels to the window's.
    using Scale = std::function<int(int)>;

    bool showFileLines() const { return m_showFileLines; }
    void setShowFileLines(bool show) { m_showFileLines = show; }
    bool isCompact() const { return m_compact; }

    // Lays the parts out in cell. lineHeights are the character heights of the lines' fonts
    // (in compact form only the heading's counts: the DC's font).
    void layout(const wxRect& cell, const Scale& scale, const std::array<int, LineCount>& lineHeights);

    const wxRect& tile() const { return m_tile; }
    const wxRect& frame() const { return m_frame; }
    const wxRect& thumbnail() const { return m_thumbnail; }
    const wxRect& textArea() const { return m_textArea; }
    const wxRect& line(Line which) const { return m_lines[which]; }

private:
    bool m_showFileLines = true;
    bool m_compact = false;
    wxRect m_tile;
    wxRect m_frame;
    wxRect m_thumbnail;
    wxRect m_textArea;
    std::array<wxRect, LineCount> m_lines{};
};

class ScreenLibraryModelRenderer : public kelm::gui::wx::AbstractBitmapGridCellRenderer
{
public:
    // Text areas this narrow or narrower show no text.
    static constexpr int MinTextWidth = 16;
    static constexpr double LinePenBlend = 0.15;
    static constexpr double OutlineBlend = 0.05;
    static constexpr unsigned char VeilGrey = 127;
    static constexpr unsigned char VeilAlpha = 127;
    static constexpr const char* EventsIcon = "events.png";

    ScreenLibraryModelRenderer();

    void setShowFileLines(bool show) { m_layout.setShowFileLines(show); }
    // The events mark at the right end of entries whose page holds keypad events.
    void setShowEventsMarker(bool show) { m_showEventsMarker = show; }
    bool showEventsMarker() const { return m_showEventsMarker; }
    const TileLayout& layout() const { return m_layout; }

    void draw(kelm::gui::wx::GridCellRenderInfo& info) override;

    // The library model behind the grid's model (through its proxies); null for another.
    static ScreenLibraryModel* libraryModelOf(kelm::gui::wx::GridCellRenderInfo& info, int& row);

private:
    void drawCell(kelm::gui::wx::GridCellRenderInfo& info);

    TileLayout m_layout;
    kelm::gui::wx::SmartColour m_tileColour;
    kelm::gui::wx::SmartColour m_highlightColour;
    kelm::gui::wx::SmartColour m_thumbnailColour;
    kelm::gui::wx::Icon m_eventsIcon;
    bool m_showEventsMarker = false;
};
