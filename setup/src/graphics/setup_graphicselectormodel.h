// GraphicSelectorModel: the entries of one graphic selector as the rows of a list model, one
// row per TID_GROUP child of the selector item, with the columns of the selector editor's
// grid: index, channel value, blink, on and off time, maximum duration, graphic and (while the
// display offers it) alternative graphic. The rows are read from the setup whenever asked;
// edits go into the setup as undo steps "Modify Graphic Selector", into the channel's own
// selector item when the one shown is shared. The selector's graphics, entry count and self
// test go through its GraphicSourceInput. GUI thread only.
//
// Column drawing and the cell editors (channel value, times, graphics) belong to the grid; the
// columns here leave those slots empty.
#pragma once

#include "graphics/setup_graphicresize.h"
#include "document/setup_tidmodel.h"
#include "graphics/setup_graphicsource.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_modeladdtraits.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Graphic;
class Setup;
class SetupItem;
class wxWindow;

// What the selector asks before it assigns a graphic whose size differs from the selector's
// other graphics: how to render a copy at the target size, or nothing when the user declines.
// The window layer answers with its "Resize Graphic for Selector" dialog.
class SelectorResizePrompt
{
public:
    virtual ~SelectorResizePrompt() = default;
    // parent: the window the question is asked over; may be null.
    virtual std::optional<GraphicResizeSettings> askResize(wxWindow* parent, const Graphic& graphic, Setup& setup,
                                                           const wxSize& targetSize) = 0;

protected:
    SelectorResizePrompt() = default;
    SelectorResizePrompt(const SelectorResizePrompt&) = default;
    SelectorResizePrompt& operator=(const SelectorResizePrompt&) = default;
};

// The ids of the selector's columns (the key views keep column widths under); 5 is not used.
namespace GraphicSelectorColumn {
inline constexpr int Index = 0;
inline constexpr int ChannelValue = 1;
inline constexpr int EnableBlink = 2;
inline constexpr int OnTime = 3;
inline constexpr int OffTime = 4;
inline constexpr int MaxDuration = 6;
inline constexpr int Graphic = 7;
inline constexpr int AltGraphic = 8;
} // namespace GraphicSelectorColumn

// The row access the column layer asks of its base, over the items of the TidModel: a row
// is the entry item itself, which the group keeps alive while it is a row. Ask hasRow first.
class GraphicSelectorRows : public TidModel
{
public:
    using Row = SetupItem;

    using TidModel::rowOf;
    bool hasRow(const kelm::ModelIndex& index) const { return static_cast<bool>(itemAtRow(index.row())); }
    SetupItem& rowOf(const kelm::ModelIndex& index) const { return *itemAtRow(index.row()); }
    // Entries are added through the selector's entry count, never by writing past the end.
    bool appendTemplateRow(const kelm::ModelIndex& /*index*/) const { return false; }
};

class GraphicSelectorModelTraits : public kelm::ModelTraits<SetupItem>
{
public:
    using Entry = kelm::RCPtr<SetupItem>;

    // The columns without the alternative graphic.
    GraphicSelectorModelTraits();
    // The column functions refer to this object: it cannot be copied.
    GraphicSelectorModelTraits(const GraphicSelectorModelTraits&) = delete;
    GraphicSelectorModelTraits& operator=(const GraphicSelectorModelTraits&) = delete;
    ~GraphicSelectorModelTraits() override;

    // Rebuilds the column list for the alternative-graphic flag.
    void buildColumns();

    const kelm::GuardedPtr<GraphicSourceInput>& input() const { return m_input; }
    void setInput(kelm::GuardedPtr<GraphicSourceInput> input) { m_input = std::move(input); }
    bool altGraphicShown() const { return m_altGraphicShown; }
    // Stores the flag only; the model rebuilds the columns and announces them.
    void setAltGraphicShown(bool shown) { m_altGraphicShown = shown; }
    void setResizePrompt(std::shared_ptr<SelectorResizePrompt> prompt) { m_prompt = std::move(prompt); }
    // The view's filling of the drawing and editor slots: run now and after every rebuild of
    // the column list, so a column shown later gets them too.
    void setColumnSlotFiller(std::function<void(GraphicSelectorModelTraits&)> filler);

    // The id of a column, -1 outside the list; the position of an id, -1 when not listed.
    int columnId(int column) const;
    int columnOfId(int id) const;
    // The help entry a column's header carries; empty outside the list.
    kelm::String helpId(int column) const;
    // The cell's tooltip; empty when the column has none.
    kelm::String tooltip(const Entry& entry, int column) const;

    // The background of read-only cells: the grid's background moved 1 % toward white on a
    // dark background and toward opaque black on a light one.
    static kelm::ModelColour shadingColourFor(const kelm::ModelColour& background);
    void updateShadingColour(const kelm::ModelColour& background);
    const std::optional<kelm::ModelColour>& shadingColour() const { return highlightColour(); }

    // The entry's position in its group; -1 for none or a detached entry.
    static int entryIndex(const Entry& entry);
    // The entry's 8-byte double; 0 when absent.
    static double entryDouble(const Entry& entry, std::uint16_t vid);
    // Not the default entry, and its on or off time is not 0 (a NaN counts as not 0).
    static bool entryBlinks(const Entry& entry);

    // The graphics of the entry's index; null without a selector.
    kelm::GuardedPtr<Graphic> entryGraphic(const Entry& entry) const;
    kelm::GuardedPtr<Graphic> entryAltGraphic(const Entry& entry) const;

    // Where edits of the entry go: the entry itself when the channel's own selector item is
    // the one shown, else the entry of the same index in the channel's own selector item
    // (asking for it gives a channel that shares its selector item its own copy first). Null
    // without a selector, for an entry that is not one of the selector item the channel leads
    // to, and when the channel's own item has no such entry.
    Entry editableEntry(const Entry& entry) const;

    // Each as one undo step "Modify Graphic Selector"; false when nothing was written.
    bool setEntryDouble(const Entry& entry, std::uint16_t vid, double value) const;
    // 1.0 (on) or 0.0 (off) to both the on and the off time.
    bool setBlink(const Entry& entry, bool on) const;
    // Assigns the graphic (null clears it) to the entry's index, first offering a copy at
    // the size of the selector's other graphics when its size differs; declining the offer
    // assigns nothing. False when nothing was assigned.
    bool setEntryGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic, wxWindow* parent = nullptr);
    bool setEntryAltGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic, wxWindow* parent = nullptr);

    // The graphic to assign: the given one when no resize is offered (no graphic, no
    // reference size, the same size, the entry holds the selector's only graphic, or no
    // prompt is set), the rescaled copy when the prompt answers with settings, null when it
    // declines.
    kelm::GuardedPtr<Graphic> resizeForSelector(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic,
                                                wxWindow* parent);

private:
    struct ColumnInfo
    {
        int id = -1;
        kelm::String helpId;
        std::function<kelm::String(const Entry&)> tooltip;
    };

    // Runs the write on the entry edits of this entry go to, inside one "Modify Graphic
    // Selector" step; false without a setup or such an entry, else what the write answers.
    bool modifyEntry(const Entry& entry, const std::function<bool(SetupItem& target)>& write) const;
    Column& addSelectorColumn(int id, const wchar_t* title, const wchar_t* helpId);
    void addIndexColumn();
    void addChannelValueColumn();
    void addBlinkColumn();
    void addBlinkTimeColumn(int id, const wchar_t* title, const wchar_t* helpId, std::uint16_t vid);
    void addMaxDurationColumn();
    void addGraphicColumn(bool alternative);
    // The column's edit value is the entry's double vid; a write that reads as a number goes
    // through setEntryDouble.
    void bindDouble(Column& column, std::uint16_t vid);
    static void bindFlagsBlinkTime(Column& column);
    static void bindFlagsDisableDefaultRow(Column& column);
    bool assignGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic, wxWindow* parent,
                       bool alternative);

    std::vector<ColumnInfo> m_info;
    bool m_altGraphicShown = false;
    kelm::GuardedPtr<GraphicSourceInput> m_input;
    std::shared_ptr<SelectorResizePrompt> m_prompt;
    std::function<void(GraphicSelectorModelTraits&)> m_slotFiller;
};

class GraphicSelectorModel final : public kelm::ModelAddTraits<GraphicSelectorRows, GraphicSelectorModelTraits>
{
public:
    // No selector, no rows.
    GraphicSelectorModel();
    // Stops listening to the selector's channel item.
    ~GraphicSelectorModel() override;

    GraphicSelectorModel(const GraphicSelectorModel&) = delete;
    GraphicSelectorModel& operator=(const GraphicSelectorModel&) = delete;

    // Shows another selector (null allowed): listens to its channel item instead of the old
    // one, binds its entries and announces a reset.
    void setInput(kelm::GuardedPtr<GraphicSourceInput> input);
    const kelm::GuardedPtr<GraphicSourceInput>& input() const { return traits().input(); }
    // The TID_GROUP group of the selector item (made when missing) becomes the rows when it
    // differs from the current one; without a selector item the rows stay.
    void bindGroup();
    // Adds or removes the "Alt Graphic" column (last), announces the column and a reset; the
    // flag it already has changes nothing.
    void showAltGraphicColumn(bool shown);
    bool altGraphicColumnShown() const { return traits().altGraphicShown(); }
    void setResizePrompt(std::shared_ptr<SelectorResizePrompt> prompt);

    // The entry of a row; empty outside the rows.
    kelm::RCPtr<SetupItem> entryAt(int row) const { return itemAtRow(row); }

    // "-" as the display text of a read-only (shaded) cell.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    kelm::String tooltip(const kelm::ModelIndex& index) const;

    // The channel's references changed (it may have got its own selector item): bind again.
    // Every event of the channel item or of the entries resets the model.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void listenTo(kelm::RCPtr<SetupItem> item);

    kelm::RCPtr<SetupItem> m_channelItem;
};
