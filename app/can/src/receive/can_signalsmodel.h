// The list models of the CAN receive page's grid: the signals of a port in normal mode, whose
// column set follows the port kind (classic CAN or CAN FD), and the signals of a port in OBDII
// mode. Rows are CanSetupSignal handles; every edit goes through a CanSetupSignal setter, so
// the undo steps and the signal's own rules are the signal's. The grid only decides what is
// shown, which cells edit in place, with which editor, and how an edit is reported.
#pragma once

#include "widgets/can_canideditor.h"

#include "can/setup_cansetupsignal.h"

#include "base/kelm_string.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modeleditorfactory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CanSignalChecks;
class wxWindow;

namespace kelm {
struct HelpIdData;
}

namespace kelm::gui::wx {
class AbstractGrid;
}

// What the grid columns share: the builders of every column and the state their cells and
// editors read. The two flags of the base are the commit's: updating() is "applying an edit"
// (the receive page tells its own edits from outside changes by it), closeOnCommit() starts on.
class CanSignalsModelTraitsBase : public kelm::ModelTraits<CanSetupSignal>
{
public:
    // The identifiers the columns answer under ValueRole::Attribute; 7 is not used.
    enum ColumnId : int
    {
        SignalColumn = 0,
        IdColumn = 1,
        StartBitColumn = 2,
        LengthColumn = 3,
        ValueTypeColumn = 4,
        ByteOrderColumn = 5,
        MultiplexColumn = 6,
        ScalarColumn = 8,
        OffsetColumn = 9,
        ReciprocalColumn = 10,
        BaseUnitsColumn = 11,
        ObdiiSignalColumn = 12,
        RequestRateColumn = 13,
        InitialValueColumn = 14,
        FilterColumn = 15,
        CanFdColumn = 16,
        ConversionColumn = 17,
    };

    CanSignalsModelTraitsBase();
    // The columns' functions refer to this object.
    CanSignalsModelTraitsBase(const CanSignalsModelTraitsBase&) = delete;
    CanSignalsModelTraitsBase& operator=(const CanSignalsModelTraitsBase&) = delete;

    // The formatCanId flags of the "ID" column; decimal until the page reads its setting.
    unsigned canIdFlags;
    // The page's answers about disallowed identifiers and aliases; none: no colour, no tip.
    CanSignalChecks* checks = nullptr;
    // Shown in place of a protected signal's layout.
    kelm::String protectedText;
    // Run by the multiplex editor after it wrote and before it reports the cell.
    std::function<void(const CanSetupSignal&)> multiplexChanged;
    // The identifier editor kept for re-use; its reusable list is the grid's.
    CanIdCellEditor canIdEditor;

    bool applyingEdit() const noexcept { return updating(); }
    bool closeEditorOnCommit() const noexcept { return closeOnCommit(); }

    // Looked up when a grid first asks, so that a model needs no application to exist.
    const kelm::gui::wx::Icon& signalIcon() const;
    const kelm::gui::wx::Icon& signalInfoIcon() const;

    // The column builders; each adds its column at the end.
    void columnName();
    void columnId();
    void columnFD();
    void columnStartBit();
    void columnLength();
    void columnDataType();
    void columnEndian();
    void columnMultiplex();
    void columnScaling();
    void columnScalar();
    void columnOffset();
    void columnReciprocal();
    void columnUnits();
    void columnInitialValue();
    void columnFilter();
    void columnObdiiName();
    void columnObdiiRate();

    // The display text of the cell; sorting compares it.
    kelm::String getDisplayText(const CanSetupSignal& row, int column) const override;

    // The text a column's width is measured from; empty for none.
    const kelm::String& widthSample(int column) const;
    // The width of a column without a sample; -1 for none.
    int defaultWidth(int column) const;
    // Every column's width: the sample with four spaces measured, else the default width;
    // kelm::InternalException "Default col width not specified" for a column with neither.
    std::vector<int> columnWidths(const std::function<int(const kelm::String&)>& measure) const;
    // Those widths in the grid's font, measured through one device context, given at once.
    void applyColumnWidths(kelm::gui::wx::AbstractGrid& grid) const;

    // Drops every column with its width sample.
    void clearAllColumns();

protected:
    // The text and background colours every column gets.
    void addColour(Column& column, int columnId);

private:
    Column& startColumn(const wchar_t* title, int columnId, const kelm::HelpIdData* help, const kelm::String& sample);
    void fillNameCells(Column& column);
    void addTitleSample(const wchar_t* title);

    std::vector<kelm::gui::wx::ColumnSample> m_widths;
    mutable std::optional<kelm::gui::wx::Icon> m_signalIcon;
    mutable std::optional<kelm::gui::wx::Icon> m_signalInfoIcon;
};

class CanSignalsModelTraits : public CanSignalsModelTraitsBase
{
public:
    // Empties the column list and adds the columns of the port kind: "FD" third for kind 2
    // only, the same fourteen others for every kind.
    void buildColumns(std::uint16_t portKind);
};

class ObdiiSignalsModelTraits : public CanSignalsModelTraitsBase
{
public:
    // "OBDII Signal" and "Request Rate".
    ObdiiSignalsModelTraits();
};

// The signals of a port in normal mode. No columns until the first setPortKind.
class CanSignalsModel : public kelm::VectorModel<CanSetupSignal, CanSignalsModelTraits>
{
public:
    // The port kinds the page passes (7, OBDII, is the other model's).
    static constexpr std::uint16_t ClassicPort = 1;
    static constexpr std::uint16_t CanFdPort = 2;

    CanSignalsModel();

    // The column set of kind: the old columns removed (announced), the new ones inserted
    // (announced), the kind kept, a reset. False, and nothing at all, for the current kind.
    bool setPortKind(std::uint16_t portKind);
    std::uint16_t portKind() const noexcept { return m_portKind; }

    // The multiplex values of the multiplexed rows with that identifier word (extended flag
    // included) and a source, each once, ascending as unsigned 32-bit numbers.
    std::vector<std::uint32_t> multiplexValues(std::uint32_t canId) const;

    // The kept identifier editor is hidden, any other destroyed later.
    void destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index) override;

private:
    std::uint16_t m_portKind = 0;
};

// The signals of a port in OBDII mode: its two columns from the start.
class ObdiiSignalsModel : public kelm::VectorModel<CanSetupSignal, ObdiiSignalsModelTraits>
{
public:
    ObdiiSignalsModel() = default;

    void destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index) override;
};

// The names of the stored codes, translated; empty for a code outside the table.
kelm::String canValueTypeName(std::uint8_t type);
kelm::String canByteOrderName(bool bigEndian);
kelm::String obdiiRequestRateName(std::uint8_t rate);
