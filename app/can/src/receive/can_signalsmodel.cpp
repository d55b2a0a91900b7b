/*
 * Defines the columns of the CAN signal list and of the OBDII list as bundles of small functions:
 * text, tip, colours, check state and editor of a cell. The grid asks a column's functions with a
 * row; an editor writes to a copy of that row's signal, whose setters change the setup, mostly
 * through a ColumnEditorSlot that ties the edit to its cell. Many of these functions hold a
 * pointer to the traits object, so it must outlive its columns and stay where it is. The CAN
 * list's columns depend on the kind of port, and setPortKind swaps them and tells the views. The
 * identifier edit is shared between cells, which is why both models replace destroyEditor.
 */
#include "receive/can_signalsmodel.h"

#include "widgets/can_multiplexspinbox.h"

#include "controls/channeleditors_filterlistpicker.h"
#include "controls/channeleditors_unitselector.h"
#include "editor/channeleditors_scalingpicker.h"
#include "helpids_tables.h"

#include "can/setup_cansignalchecks.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_columneditorslot.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_texthelpers.h"
#include "units/kelm_unitsystem.h"
#include "xml/kelm_helpid.h"

#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>

namespace gui = kelm::gui::wx;
using kelm::String;
using Row = CanSetupSignal;

namespace {

constexpr int GreyText = 17;      // system colour: grey text
constexpr int WindowColour = 5;   // system colour: window background
constexpr kelm::ModelColour DisallowedBackground{238, 0, 0, 255};

kelm::ModelColour modelColour(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue(), 255};
}

// printf's "%g": six significant digits, the shorter of the two notations.
String generalNumber(double value)
{
    // The longest result, such as -1.23457e-308, is far shorter than the buffer. 0.1234567 reads
    // 0.123457 and 1000000 reads 1e+06, so two different values can show the same text.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return String(text);
}

String decimal(std::uint64_t value)
{
    return String(std::to_wstring(value));
}

// The code is what a signal stores and what the editors write back; the position in a table only
// sets the order offered. Entries may be moved, but a code must keep its name.
struct CodeName
{
    std::uint8_t code;
    const wchar_t* name;
};

// The lists in the order the editors offer them.
constexpr CodeName ValueTypes[] = {
    {1, L"Unsigned Integer"}, {0, L"Signed Integer"}, {2, L"IEEE Float"}, {3, L"IEEE Double"}};
constexpr CodeName ByteOrders[] = {{1, L"BE/Motorola"}, {0, L"LE/Intel"}};
constexpr CodeName RequestRates[] = {{0, L"Fast"}, {1, L"Medium"}, {2, L"Slow"}, {3, L"Very Slow"}};

template <std::size_t N>
String nameOf(const CodeName (&table)[N], std::uint8_t code)
{
    // A code that is not in the table gives an empty text and no error. The names are translated
    // at each call, as the tables hold only the source text.
    for (const CodeName& entry : table)
        if (entry.code == code)
            return kelm::translate(entry.name);
    return String();
}

// The signal's conversion is linear: its channel's sensor (reference 65) is a scalar.
bool hasLinearConversion(const Row& row)
{
    const kelm::RCPtr<SetupItem>& sensor = row.sensorItem();
    // A signal without a sensor counts as not linear, so its scalar, offset and reciprocal cells
    // are greyed too.
    return sensor && sensor->typeId() == TID_SCALAR;
}

kelm::GuardedPtr<Channel> channelOf(const Row& row)
{
    // A row whose channel is gone gives an empty pointer, so callers must be ready for none.
    SetupChannel* const channel = row.channel();
    return channel != nullptr ? kelm::GuardedPtr<Channel>(channel) : kelm::GuardedPtr<Channel>();
}

// An edit whose setter opens no undo step of its own gets one named after the signal.
template <class Write>
void inOwnStep(const Row& row, const wchar_t* text, Write write)
{
    // The setup is reached through the channel item. A row without one still gets its write, only
    // without an undo step around it.
    Setup* const setup = row.channelItem() ? row.channelItem()->setup() : nullptr;
    if (setup == nullptr) {
        write();
        return;
    }
    // The scope must live until the write is done. Its text is built before the write, so a rename
    // step carries the old name: renaming "Oil" to "Oil Temp" reads "Rename Oil".
    const kelm::SetupUndoScope scope(*setup, kelm::translate(text).arg(row.name()));
    write();
}

gui::DataBoundComboBox<std::uint8_t>* choiceBox(wxWindow* parent, std::span<const CodeName> entries,
                                                std::uint8_t current)
{
    // The current value is selected here, before the caller connects to the box, so opening the
    // editor does not count as an edit. The entry order is that of the table, while the box works
    // with the codes.
    auto* box = new gui::DataBoundComboBox<std::uint8_t>(parent, wxBORDER_THEME);
    for (const CodeName& entry : entries)
        box->appendValue(kelm::translate(entry.name), entry.code);
    box->selectValue(current);
    return box;
}

} // namespace

String canValueTypeName(std::uint8_t type)
{
    return nameOf(ValueTypes, type);
}

String canByteOrderName(bool bigEndian)
{
    return nameOf(ByteOrders, bigEndian ? 1 : 0);
}

String obdiiRequestRateName(std::uint8_t rate)
{
    return nameOf(RequestRates, rate);
}

// ---- CanSignalsModelTraitsBase ----

CanSignalsModelTraitsBase::CanSignalsModelTraitsBase() : canIdFlags(kelm::CanIdDecimal), protectedText(L"-")
{
    setCloseOnCommit(true);
}

const gui::Icon& CanSignalsModelTraitsBase::signalIcon() const
{
    // Looked up when a cell first needs it and kept from then on, so drawing many rows does not
    // repeat the search.
    if (!m_signalIcon)
        m_signalIcon = gui::findIcon("can-signal.png");
    return *m_signalIcon;
}

const gui::Icon& CanSignalsModelTraitsBase::signalInfoIcon() const
{
    if (!m_signalInfoIcon)
        m_signalInfoIcon = gui::findIcon("can-signal-info.png");
    return *m_signalInfoIcon;
}

CanSignalsModelTraitsBase::Column& CanSignalsModelTraitsBase::startColumn(const wchar_t* title, int columnId,
                                                                          const kelm::HelpIdData* help,
                                                                          const String& sample)
{
    // A column and its width entry are added together, which keeps index n of m_widths the entry
    // of column n. A column added in another way would shift the widths of those after it.
    Column& column = addColumn(kelm::translate(title));
    column.attribute = columnId;
    // The heading's tip comes from the help table; a column started without help data gets none.
    if (help != nullptr)
        column.headerEditText = help->tip;
    m_widths.push_back({sample, -1});
    return column;
}

void CanSignalsModelTraitsBase::addTitleSample(const wchar_t* title)
{
    // For columns whose title is wider than their cells: the translated title is measured, with
    // one more letter as room. It changes the last entry, so it has to follow startColumn before
    // another column is started.
    m_widths.back().sample = kelm::translate(title) + String(L"X");
}

void CanSignalsModelTraitsBase::clearAllColumns()
{
    // Both lists go together; leaving the old widths would give them to the columns built next.
    clearColumns();
    m_widths.clear();
}

const String& CanSignalsModelTraitsBase::widthSample(int column) const
{
    // The result is a reference, so the answer for a column out of range needs an object that
    // outlives the call.
    static const String none;
    return column >= 0 && static_cast<std::size_t>(column) < m_widths.size()
               ? m_widths[static_cast<std::size_t>(column)].sample
               : none;
}

int CanSignalsModelTraitsBase::defaultWidth(int column) const
{
    // A column out of range gives -1, the same value startColumn enters for a column without a
    // default width.
    return column >= 0 && static_cast<std::size_t>(column) < m_widths.size()
               ? m_widths[static_cast<std::size_t>(column)].defaultWidth
               : -1;
}

std::vector<int> CanSignalsModelTraitsBase::columnWidths(const std::function<int(const String&)>& measure) const
{
    return gui::sampledColumnWidths(m_widths, measure);
}

void CanSignalsModelTraitsBase::applyColumnWidths(gui::AbstractGrid& grid) const
{
    gui::setSampledColumnWidths(grid, m_widths);
}

String CanSignalsModelTraitsBase::getDisplayText(const Row& row, int column) const
{
    // Covers a column number that does not exist as well as a column without a text function; both
    // show nothing.
    const Column* const found = this->column(column);
    return found != nullptr && found->displayText ? found->displayText(row) : String();
}

void CanSignalsModelTraitsBase::addColour(Column& column, int columnId)
{
    // These three cells are greyed for a signal whose conversion is not linear, besides the
    // greying of predefined signals that applies to each column passed here. The colour is only a
    // hint: whether an editor opens is decided by editorUnless.
    const bool followsScaling = columnId == ScalarColumn || columnId == OffsetColumn || columnId == ReciprocalColumn;
    column.attributes[kelm::ValueRole::TextColour] = [followsScaling](const Row& row) -> std::optional<kelm::ModelColour> {
        if (row.isPredefined() || (followsScaling && !hasLinearConversion(row)))
            return modelColour(gui::systemColour(GreyText));
        return std::nullopt;
    };
    // Background and tip belong to the three cells that place a signal in a message. The return
    // leaves the tip of the other columns as their own functions set it.
    if (columnId != IdColumn && columnId != StartBitColumn && columnId != LengthColumn)
        return;
    // The checks are read through the traits at each call and not captured, so they can be set,
    // replaced or cleared after the columns are built. Without checks the cell keeps its normal
    // background.
    column.attributes[kelm::ValueRole::BackgroundColour] = [this](const Row& row) -> std::optional<kelm::ModelColour> {
        if (checks == nullptr)
            return std::nullopt;
        // Asked before the aliases, so a signal with both findings shows the disallowed colour.
        if (checks->isCanIdDisallowed(row))
            return DisallowedBackground;
        // The orange is blended with the window colour of the system, so the mark follows a light
        // or a dark theme.
        if (checks->hasAliases(row))
            return modelColour(gui::BlendColour(gui::systemColour(WindowColour), wxColour(255, 153, 0), 0.4));
        return std::nullopt;
    };
    // The tip tells why the cell is coloured.
    column.editText = [this](const Row& row) { return checks != nullptr ? checks->signalToolTip(row) : String(); };
}

namespace {

// No editor for a predefined signal, nor, where the layout is hidden, for a protected one.
template <class Make>
std::function<wxWindow*(Row&, const kelm::FieldTraitsEditorParams&)> editorUnless(bool protectedToo, Make make)
{
    // The row is tested each time an editor is asked for and not when the column is built, so a
    // signal that becomes protected later is refused as well. A null result means that the cell
    // has no editor.
    return [protectedToo, make](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        if (row.isPredefined() || (protectedToo && row.isProtected()))
            return nullptr;
        return make(row, params);
    };
}

String noTip(const Row&)
{
    return String();
}

} // namespace

void CanSignalsModelTraitsBase::fillNameCells(Column& column)
{
    // Shared by the name columns of both lists, so a change here shows in the two of them. The tip
    // gives the description, while the comment only decides which icon is drawn.
    column.displayText = [](const Row& row) { return row.name(); };
    column.editText = [](const Row& row) { return row.description(); };
    column.icon = true;
    // The icon role only: the same picture in every drawing state.
    column.values[kelm::ValueRole::Image] = [this](const Row& row) {
        return gui::iconToVariant(row.comment().empty() ? signalIcon() : signalInfoIcon());
    };
    // Only predefined signals are refused. A protected signal hides its layout but can still be
    // renamed.
    column.editorFactory = editorUnless(false, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* edit = new gui::TextEdit(params.parent, row.name(), wxBORDER_THEME);
        edit->SelectAll();
        const gui::ColumnEditorSlot slot(*this, params);
        edit->valueChanged.connect(edit, slot.committer([row](const String& name) {
            // The lambda holds its own copy of the row, as the edit outlives the call that passed
            // the reference. That copy is const inside the lambda, so the setters need a second
            // one. The other editors here follow the same pattern.
            CanSetupSignal signal = row;
            // A live channel renames through its unified channel, which names its own step.
            if (signal.channel() != nullptr)
                signal.setName(name);
            else
                inOwnStep(signal, L"Rename %0", [&] { signal.setName(name); });
        }));
        return edit;
    });
}

void CanSignalsModelTraitsBase::columnName()
{
    Column& column = startColumn(L"Signal", SignalColumn, app::helpIds().CanSignalsModel.Signal,
                                 String(L"Long-ish Channel Name 12345678"));
    fillNameCells(column);
    addColour(column, SignalColumn);
}

void CanSignalsModelTraitsBase::columnObdiiName()
{
    Column& column = startColumn(L"OBDII Signal", ObdiiSignalColumn, app::helpIds().CanSignalsModel.OBDIISignal,
                                 String(L"Long-ish Channel Name 12345678"));
    fillNameCells(column);
    addColour(column, ObdiiSignalColumn);
}

void CanSignalsModelTraitsBase::columnId()
{
    Column& column = startColumn(L"ID", IdColumn, app::helpIds().CanSignalsModel.ID, String(L"0x00000000XXX"));
    // The flags are read whenever the text is asked for, so switching between decimal and
    // hexadecimal needs no new columns, only a repaint.
    column.displayText = [this](const Row& row) {
        return row.isProtected() ? protectedText : kelm::formatCanId(row.canId(), canIdFlags);
    };
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // This edit comes from the shared cell editor and is not created for the cell. It must go
        // back through destroyEditor; deleting it like the other editors would leave the holder
        // with a dead window.
        gui::CanIdEdit* edit = canIdEditor.editorFor(params.parent, kelm::CanId(row.canId()), canIdFlags,
                                                     params.style.alignment);
        edit->selectAll();
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectIdentifierEdit(*edit, slot, [row](kelm::CanId id) {
            CanSetupSignal signal = row;
            signal.setCanId(id.value());
        });
        return edit;
    });
    addColour(column, IdColumn);
}

void CanSignalsModelTraitsBase::columnFD()
{
    Column& column = startColumn(L"FD", CanFdColumn, app::helpIds().CanSignalsModel.CanFD, String());
    addTitleSample(L"FD");
    // The cell is a check box without text; its state is a number, 1 for checked. Such a cell has
    // no editor factory, so the setter below has to refuse predefined signals itself.
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const Row&) { return String(); };
    column.editText = noTip;
    column.values[kelm::ValueRole::CheckState] = [](const Row& row) {
        return kelm::Variant(static_cast<std::int32_t>(row.isCanFd() ? 1 : 0));
    };
    column.setters[kelm::ValueRole::CheckState] = [](Row& row, const kelm::Variant& value) {
        // False tells the model that nothing was changed.
        if (row.isPredefined())
            return false;
        row.setMessageCanFdMode(value.toInt64() != 0);
        return true;
    };
    addColour(column, CanFdColumn);
}

void CanSignalsModelTraitsBase::columnStartBit()
{
    Column& column = startColumn(L"Start Bit", StartBitColumn, app::helpIds().CanSignalsModel.StartBit, String());
    addTitleSample(L"Start Bit");
    column.displayText = [this](const Row& row) { return row.isProtected() ? protectedText : decimal(row.startBit()); };
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // The protocol of the signal bounds it, not the port's.
        const int maximum = row.isCanFd() ? CanSetupSignal::MaxCanFdStartBit : CanSetupSignal::MaxCanStartBit;
        // A stored start bit above the maximum opens as the maximum, while the cell text goes on
        // showing the stored number.
        auto* box = new gui::SpinBox(params.parent, 0, maximum, std::min<int>(row.startBit(), maximum), wxBORDER_THEME);
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectSpinBox(*box, slot, [row](int bit) {
            CanSetupSignal signal = row;
            signal.setStartBit(static_cast<std::uint16_t>(bit));
        });
        return box;
    });
    addColour(column, StartBitColumn);
}

void CanSignalsModelTraitsBase::columnLength()
{
    Column& column = startColumn(L"Length", LengthColumn, app::helpIds().CanSignalsModel.Length, String());
    addTitleSample(L"Length");
    column.displayText = [this](const Row& row) { return row.isProtected() ? protectedText : decimal(row.bitLength()); };
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // A stored length of 0 opens as 1, and one above the limit as the limit, so the box starts
        // within its own range.
        const int length = std::clamp<int>(row.bitLength(), 1, CanSetupSignal::MaxBitLength);
        auto* box = new gui::SpinBox(params.parent, 1, CanSetupSignal::MaxBitLength, length, wxBORDER_THEME);
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectSpinBox(*box, slot, [row](int bits) {
            CanSetupSignal signal = row;
            signal.setBitLength(static_cast<std::uint16_t>(bits));
        });
        return box;
    });
    addColour(column, LengthColumn);
}

void CanSignalsModelTraitsBase::columnDataType()
{
    Column& column = startColumn(L"Value Type", ValueTypeColumn, app::helpIds().CanSignalsModel.ValueType,
                                 String(L"Unsigned Integer"));
    column.displayText = [this](const Row& row) {
        return row.isProtected() ? protectedText : canValueTypeName(row.dataType());
    };
    column.editText = noTip;
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // A stored type outside the table shows an empty cell, and the box has no entry for it
        // either.
        auto* box = choiceBox(params.parent, ValueTypes, row.dataType());
        const gui::ColumnEditorSlot slot(*this, params);
        box->valueChanged.connect(box, slot.writer([row](std::uint8_t type) {
            CanSetupSignal signal = row;
            signal.setDataType(type);
        }));
        return box;
    });
    addColour(column, ValueTypeColumn);
}

void CanSignalsModelTraitsBase::columnEndian()
{
    Column& column = startColumn(L"Byte Order", ByteOrderColumn, app::helpIds().CanSignalsModel.ByteOrder,
                                 String(L"Motorola BE"));
    column.displayText = [this](const Row& row) {
        return row.isProtected() ? protectedText : canByteOrderName(row.isBigEndian());
    };
    column.editText = noTip;
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // Byte order is a flag in the signal but a code in the box: 1 stands for big endian, here
        // and in the comparison that writes it back.
        auto* box = choiceBox(params.parent, ByteOrders, row.isBigEndian() ? 1 : 0);
        const gui::ColumnEditorSlot slot(*this, params);
        box->valueChanged.connect(box, slot.writer([row](std::uint8_t order) {
            CanSetupSignal signal = row;
            signal.setByteOrder(order == 1);
        }));
        return box;
    });
    addColour(column, ByteOrderColumn);
}

void CanSignalsModelTraitsBase::columnMultiplex()
{
    Column& column = startColumn(L"Multiplex", MultiplexColumn, app::helpIds().CanSignalsModel.Multiplex,
                                 String(L"Multiplexor 1234"));
    // Both say "-" for a protected signal themselves.
    column.displayText = [](const Row& row) { return row.multiplexText(); };
    column.editText = [](const Row& row) { return row.multiplexToolTip(); };
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* box = new CanMultiplexSpinBox(params.parent, wxBORDER_THEME);
        box->setMultiplexor(row.multiplexor());
        const gui::ColumnEditorSlot slot(*this, params);
        box->multiplexorChanged.connect(box, slot.writer([this, row](const CanMultiplexor& multiplexor) {
            CanSetupSignal signal = row;
            // The signal is written before multiplexChanged is called, so its receiver sees the
            // new mode and value. The callback is optional.
            signal.setMultiplexMode(multiplexor.mode, multiplexor.value);
            if (multiplexChanged)
                multiplexChanged(signal);
        }));
        box->entered.connect(box, slot.closer());
        return box;
    });
    addColour(column, MultiplexColumn);
}

void CanSignalsModelTraitsBase::columnScaling()
{
    Column& column = startColumn(L"Conversion", ConversionColumn, app::helpIds().CanSignalsModel.Conversion,
                                 String(L"Function Table XXX"));
    column.displayText = [this](const Row& row) {
        return row.isProtected() ? protectedText : ChannelScalingPicker::scalingText(channelOf(row));
    };
    column.editText = noTip;
    column.editorFactory = editorUnless(true, [](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // The picker edits the channel itself, each change an undo step of its own.
        return new ChannelScalingPicker(
            params.parent, [row] { return channelOf(row); }, kelm::translate(L"CAN Signal Conversion"));
    });
    addColour(column, ConversionColumn);
}

namespace {

// One factory for the scalar and the offset, which differ only in the getter and setter handed in.
// The flags are held by reference and have to live as long as the column; the callers pass the
// traits object that owns it.
template <class Setter>
std::function<wxWindow*(Row&, const kelm::FieldTraitsEditorParams&)>
numberEditor(kelm::ModelTraitsFlags& flags, double (CanSetupSignal::*getter)() const, Setter setter)
{
    return editorUnless(false, [&flags, getter, setter](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // The edit starts from the stored number and not from the cell text, so digits that the
        // six-digit text drops are not lost by opening it.
        auto* edit = new gui::DoubleEdit(params.parent, (row.*getter)(), wxBORDER_THEME);
        edit->SelectAll();
        const gui::ColumnEditorSlot slot(flags, params);
        edit->valueChanged.connect(edit, slot.committer([row, setter](double value) {
            CanSetupSignal signal = row;
            (signal.*setter)(value);
        }));
        return edit;
    });
}

} // namespace

void CanSignalsModelTraitsBase::columnScalar()
{
    Column& column = startColumn(L"Scalar", ScalarColumn, app::helpIds().CanSignalsModel.Scalar, String(L"99999999"));
    column.displayText = [](const Row& row) { return generalNumber(row.multiplier()); };
    column.editText = noTip;
    // The editor is refused for predefined signals only; a protected one keeps its scaling
    // editable, since just its bit layout is hidden.
    column.editorFactory = numberEditor(*this, &CanSetupSignal::multiplier, &CanSetupSignal::setMultiplier);
    addColour(column, ScalarColumn);
}

void CanSignalsModelTraitsBase::columnOffset()
{
    Column& column = startColumn(L"Offset", OffsetColumn, app::helpIds().CanSignalsModel.Offset, String(L"99999999"));
    column.displayText = [](const Row& row) { return generalNumber(row.offset()); };
    column.editText = noTip;
    column.editorFactory = numberEditor(*this, &CanSetupSignal::offset, &CanSetupSignal::setOffset);
    addColour(column, OffsetColumn);
}

void CanSignalsModelTraitsBase::columnReciprocal()
{
    Column& column = startColumn(L"Reciprocal", ReciprocalColumn, app::helpIds().CanSignalsModel.Reciprocal, String());
    addTitleSample(L"Reciprocal");
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const Row&) { return String(); };
    column.editText = noTip;
    column.values[kelm::ValueRole::CheckState] = [](const Row& row) {
        return kelm::Variant(static_cast<std::int32_t>(row.reciprocalScaling() ? 1 : 0));
    };
    // Any value other than 0 counts as checked. A predefined signal is refused here, as a check
    // box passes no editor factory.
    column.setters[kelm::ValueRole::CheckState] = [](Row& row, const kelm::Variant& value) {
        if (row.isPredefined())
            return false;
        row.setReciprocalScaling(value.toInt64() != 0);
        return true;
    };
    addColour(column, ReciprocalColumn);
}

void CanSignalsModelTraitsBase::columnUnits()
{
    Column& column = startColumn(L"Base Units", BaseUnitsColumn, app::helpIds().CanSignalsModel.BaseUnits,
                                 String(L"aaaaaaa:bbbbbb"));
    column.displayText = [](const Row& row) { return row.unitsText(); };
    column.editText = noTip;
    column.editorFactory = editorUnless(false, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* selector = new vlx::UnitSelector(params.parent, wxBORDER_THEME);
        Setup* const setup = row.channelItem() ? row.channelItem()->setup() : nullptr;
        // A row that hangs in no setup still gets a selector, with a newly made unit system in
        // place of the setup's.
        const std::shared_ptr<kelm::units::UnitSystem> system =
            setup != nullptr ? setup->unitSystem() : kelm::units::makeUnitSystem();
        // The setup may hand back no system; the selector then keeps the one it was created with.
        if (system)
            selector->setUnitSystem(kelm::units::UnitSystemImmutable(*system));
        // Set before the connection below, so showing the present unit is not taken for an edit.
        selector->setUnit(row.units());
        const gui::ColumnEditorSlot slot(*this, params);
        selector->unitChanged.connect(selector, slot.committer([row](const kelm::units::UnitID& units) {
            CanSetupSignal signal = row;
            signal.setUnits(units);
        }));
        return selector;
    });
    addColour(column, BaseUnitsColumn);
}

void CanSignalsModelTraitsBase::columnInitialValue()
{
    Column& column = startColumn(L"Initial Value", InitialValueColumn, app::helpIds().CanSignalsModel.InitialValue,
                                 String(L"99999999"));
    column.displayText = [](const Row& row) { return row.initialValueText(); };
    column.editText = noTip;
    column.editorFactory = editorUnless(false, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // Starts with the same text the cell shows, so the two cannot differ in notation.
        auto* edit = new gui::TextEdit(params.parent, row.initialValueText(), wxBORDER_THEME);
        edit->SelectAll();
        const gui::ColumnEditorSlot slot(*this, params);
        // A text that is no number changes nothing: the signal refuses it.
        edit->valueChanged.connect(edit, slot.committer([row](const String& text) {
            CanSetupSignal signal = row;
            signal.setInitialValueText(text);
        }));
        return edit;
    });
    addColour(column, InitialValueColumn);
}

void CanSignalsModelTraitsBase::columnFilter()
{
    Column& column = startColumn(L"Filter / Timeout", FilterColumn, app::helpIds().CanSignalsModel.Filter,
                                 String(L"Input Timeout Fallback XXXX"));
    column.displayText = [](const Row& row) { return row.filterText(); };
    column.editText = noTip;
    column.editorFactory = editorUnless(false, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* picker = new ChannelFilterListPicker(params.parent, row.inputModifiers(), wxBORDER_THEME);
        picker->SetMinSize(wxSize(params.parent->FromDIP(30), -1));
        // The dialog edits the chain; each change it tells of is the cell's.
        const gui::ColumnEditorSlot slot(*this, params);
        // The write handed to the slot is empty because the modifiers are already changed when the
        // picker reports it; the slot only has to treat the change as one of this cell. It is
        // captured by value, since the local slot ends with the factory call.
        picker->changed.connect(picker, [slot] { slot.run([] {}, false); });
        return picker;
    });
    addColour(column, FilterColumn);
}

void CanSignalsModelTraitsBase::columnObdiiRate()
{
    Column& column = startColumn(L"Request Rate", RequestRateColumn, app::helpIds().CanSignalsModel.OBDIIRequestRate,
                                 String());
    addTitleSample(L"Request Rate");
    column.displayText = [](const Row& row) { return obdiiRequestRateName(row.obdiiRequestRate()); };
    column.editText = noTip;
    column.editorFactory = editorUnless(true, [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* box = choiceBox(params.parent, RequestRates, row.obdiiRequestRate());
        const gui::ColumnEditorSlot slot(*this, params);
        box->valueChanged.connect(box, slot.writer([row](std::uint8_t rate) {
            CanSetupSignal signal = row;
            // Wrapped because this setter opens no undo step itself. For a signal named "Speed"
            // the step reads "Set OBDII request rate on Speed".
            inOwnStep(signal, L"Set OBDII request rate on %0", [&] { signal.setObdiiRequestRate(rate); });
        }));
        return box;
    });
    addColour(column, RequestRateColumn);
}

// ---- the column sets ----

void CanSignalsModelTraits::buildColumns(std::uint16_t portKind)
{
    // Clearing first lets this run again for another kind of port. The order of the calls is the
    // order of the columns.
    clearAllColumns();
    columnName();
    columnId();
    // The FD column shifts those after it: Start Bit is column 2 without it and column 3 with it.
    // Code that looks for a certain column should therefore go by the column's attribute and not
    // by its position.
    if (portKind == CanSignalsModel::CanFdPort)
        columnFD();
    columnStartBit();
    columnLength();
    columnDataType();
    columnEndian();
    columnMultiplex();
    columnScaling();
    columnScalar();
    columnOffset();
    columnReciprocal();
    columnUnits();
    columnInitialValue();
    columnFilter();
}

ObdiiSignalsModelTraits::ObdiiSignalsModelTraits()
{
    // This list does not depend on the kind of port, so its two columns are built once and stay.
    columnObdiiName();
    columnObdiiRate();
}

// ---- the models ----

namespace {

void destroyOrHide(CanIdCellEditor& editors, wxWindow* editor, kelm::gui::wx::ModelEditorFactory& factory,
                   kelm::Model& model, const kelm::ModelIndex& index)
{
    // Release answers whether the window was the shared identifier edit; other editors are
    // destroyed in the usual way. The base class is named in the call to bypass the virtual one:
    // calling destroyEditor plainly would enter the model's override, come back here and never
    // end.
    if (!editors.release(editor))
        factory.ModelEditorFactory::destroyEditor(editor, model, index);
}

} // namespace

CanSignalsModel::CanSignalsModel() = default;

bool CanSignalsModel::setPortKind(std::uint16_t portKind)
{
    // The same kind again sends no signal, so the views keep their columns as they are.
    if (portKind == m_portKind)
        return false;
    const kelm::ModelIndex& root = kelm::ModelIndex::invalid();
    // The count is taken before the columns are cleared, as the signal needs the old range. Going
    // from a plain to an FD port reports columns 0 to 13 removed and then 0 to 14 inserted.
    if (const int removed = traits().columnCount(); removed > 0) {
        traits().clearAllColumns();
        columnsRemoved.emit(root, 0, removed - 1);
    }
    traits().buildColumns(portKind);
    if (const int inserted = traits().columnCount(); inserted > 0)
        columnsInserted.emit(root, 0, inserted - 1);
    // Set only after both column signals, so a listener that calls back during them still finds
    // the old kind. The reset comes last, when columns and kind agree.
    m_portKind = portKind;
    emitReset();
    return true;
}

std::vector<std::uint32_t> CanSignalsModel::multiplexValues(std::uint32_t canId) const
{
    std::vector<std::uint32_t> values;
    for (const CanSetupSignal& row : rows()) {
        // Multiplexed on a value, not the multiplexor.
        if (!row.sourceItem() || row.canId() != canId || row.multiplexMode() != 2)
            continue;
        const std::uint32_t value = row.multiplexValue();
        // The search finds the place that keeps the list sorted, and an equal value there is not
        // entered twice. Rows with the values 5, 2 and 5 give 2 and 5.
        const auto at = std::lower_bound(values.begin(), values.end(), value);
        if (at == values.end() || *at != value)
            values.insert(at, value);
    }
    return values;
}

void CanSignalsModel::destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index)
{
    // Needed for the ID column: its edit is handed back for the next cell and not destroyed.
    destroyOrHide(traits().canIdEditor, editor, *this, model, index);
}

void ObdiiSignalsModel::destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index)
{
    destroyOrHide(traits().canIdEditor, editor, *this, model, index);
}
