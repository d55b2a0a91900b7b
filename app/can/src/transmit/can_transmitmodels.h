// The list models of the CAN transmit page: the transmit messages of one port, whose column set
// follows the port kind (classic CAN or CAN FD), and the signals of one message, read from the
// message's signal group. Every edit goes through a transmit setter, so the undo steps and
// the limits are the data layer's; the models only decide what shows, which cells edit in place
// and with which editor. Messages an editor generated (predefined) and their signals are
// read-only and grey.
#pragma once

#include "widgets/can_canideditor.h"

#include "can/setup_cantransmit.h"
#include "document/setup_tidmodel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modeladdtraits.h"
#include "model/kelm_modeleditorfactory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class ChannelFilterModel;
namespace kelm {
struct HelpIdData;
}
class Setup;
class wxWindow;

namespace kelm::gui::wx {
class AbstractGrid;
}

// The Type choice in menu order: the plain numbers, then the special types.
std::span<const std::uint16_t> canTransmitNumericTypes();
std::span<const std::uint16_t> canTransmitSpecialTypes();
// The codes whose value comes from a channel (the Channel cell is not grey for them).
bool canTransmitTypeReadsChannel(std::uint16_t code);
// The rate codes the Rate choice offers, "100Hz" to "1Hz".
std::span<const std::uint8_t> canTransmitOfferedRates();
// The item flags of a BRS cell: editable check box on a CAN FD message, else a check box
// that cannot toggle, drawn in the traits' cell colour.
int canTransmitBrsFlags(bool canFd) noexcept;
// The signal does not fit its message: its last byte lies at or beyond the message's length.
bool canTransmitSignalBeyondDlc(const CanTransmitSignal& signal);
// The signal's message carries the predefined mark.
bool isCanTransmitSignalPredefined(const CanTransmitSignal& signal);

// The width rule both grids share: a sample measured with four spaces, else a fixed width;
// "Default col width not specified" for a column with neither.
class CanColumnWidths
{
public:
    void add(kelm::String sample, int defaultWidth = -1) { m_widths.push_back({std::move(sample), defaultWidth}); }
    void clear() { m_widths.clear(); }
    const kelm::String& sample(int column) const;
    std::vector<int> widths(const std::function<int(const kelm::String&)>& measure) const;
    // Measured in the grid's font through one device context, given to the grid at once.
    void apply(kelm::gui::wx::AbstractGrid& grid) const;

private:
    std::vector<kelm::gui::wx::ColumnSample> m_widths;
};

// ---- messages ----

class CanTransmitModelTraits : public kelm::ModelTraits<CanTransmitMsg>
{
public:
    enum ColumnId : int
    {
        TxColumn = 0,
        MessageColumn = 1,
        RateColumn = 2,
        IdColumn = 3,
        LengthColumn = 4,
        WaitForAllColumn = 5,
        FdColumn = 6,
        BrsColumn = 7,
    };

    CanTransmitModelTraits();
    CanTransmitModelTraits(const CanTransmitModelTraits&) = delete;
    CanTransmitModelTraits& operator=(const CanTransmitModelTraits&) = delete;

    // The formatCanId flags of the ID column; decimal until the page reads its setting.
    unsigned canIdFlags;
    // The port kind the columns were built for; 0 before the first build.
    std::uint16_t builtKind = 0;
    // The page that owns the model; it asks applyingEdit() to tell its own edits from others.
    const void* owner = nullptr;
    CanIdCellEditor canIdEditor;

    bool applyingEdit() const noexcept { return updating(); }

    // Empties the list and appends the columns of the kind: FD and BRS after ID for kind 2.
    void buildColumns(std::uint16_t portKind);
    void clearAllColumns();
    const CanColumnWidths& widths() const noexcept { return m_widths; }

    kelm::String getDisplayText(const CanTransmitMsg& row, int column) const override;

    void columnEnable();
    void columnMessage();
    void columnRate();
    void columnId();
    void columnFD();
    void columnBRS();
    void columnLength();
    void columnWaitForAll();

protected:
    void addColour(Column& column);

private:
    Column& startColumn(const wchar_t* title, int id, const kelm::HelpIdData* help, kelm::String sample);
    CanColumnWidths m_widths;
};

class CanTransmitModel : public kelm::VectorModel<CanTransmitMsg, CanTransmitModelTraits>
{
public:
    static constexpr std::uint16_t ClassicPort = 1;
    static constexpr std::uint16_t CanFdPort = 2;

    CanTransmitModel() = default;

    // The column set of kind: the old columns removed (announced), the new ones inserted
    // (announced), the kind kept, a reset. False, and nothing at all, for the built kind.
    bool setPortKind(std::uint16_t portKind);
    std::uint16_t portKind() const noexcept { return traits().builtKind; }
    // Rows 0 .. n-1 announced removed; kelm::narrow_cast_error beyond int.
    void clear() override;

    // The kept identifier editor is hidden, any other destroyed.
    void destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index) override;
};

// ---- signals ----

// The signals of one message as rows: handles over the items of its signal group.
class CanTransmitSignalsModelBase : public TidModel
{
public:
    using Row = CanTransmitSignal;

    using TidModel::rowOf;
    bool hasRow(const kelm::ModelIndex& index) const { return static_cast<bool>(itemAtRow(index.row())); }
    CanTransmitSignal rowOf(const kelm::ModelIndex& index) const { return CanTransmitSignal(itemAtRow(index.row())); }
    bool appendTemplateRow(const kelm::ModelIndex& /*index*/) const { return false; }
};

class CanTransmitSignalsModelTraits : public kelm::ModelTraits<CanTransmitSignal>
{
public:
    enum ColumnId : int
    {
        ChannelColumn = 0,
        TypeColumn = 1,
        PositionColumn = 2,
        ScalarColumn = 3,
        OffsetColumn = 4,
        UnitsColumn = 5,
    };

    CanTransmitSignalsModelTraits();
    CanTransmitSignalsModelTraits(const CanTransmitSignalsModelTraits&) = delete;
    CanTransmitSignalsModelTraits& operator=(const CanTransmitSignalsModelTraits&) = delete;

    // The channels the Channel picker and the add-signal dialog offer (kinds 0x1400).
    kelm::RefCountedGuardedPtr<ChannelFilterModel> channels;

    bool applyingEdit() const noexcept { return updating(); }
    const kelm::gui::wx::Icon& signalIcon() const;
    const CanColumnWidths& widths() const noexcept { return m_widths; }

    kelm::String getDisplayText(const CanTransmitSignal& row, int column) const override;

    void columnChannel();
    void columnType();
    void columnPosition();
    void columnScalar();
    void columnOffset();
    void columnUnits();

protected:
    void addColour(Column& column);

private:
    Column& startColumn(const wchar_t* title, int id, const kelm::HelpIdData* help, kelm::String sample);
    CanColumnWidths m_widths;
    mutable std::optional<kelm::gui::wx::Icon> m_icon;
};

class CanTransmitSignalsModel : public kelm::ModelAddTraits<CanTransmitSignalsModelBase, CanTransmitSignalsModelTraits>
{
public:
    CanTransmitSignalsModel() = default;

    // The setup's channel filter model of kinds 0x1400 into the traits; none drops it.
    void setSetup(const std::shared_ptr<Setup>& setup);
};
