/*
 * Defines the columns of two grids, one for CAN transmit messages and one for the signals of a
 * message: their texts, check boxes, colours and in-place editors. Each column method begins with
 * startColumn(), fills in callbacks and ends with addColour(). An edit travels from the editor
 * control through a ColumnEditorSlot to a setter that writes to the row's setup item. Predefined
 * rows get no editor and refuse check box changes. The message columns depend on the port kind and
 * are rebuilt by setPortKind(), while the signal columns are built once.
 */
#include "transmit/can_transmitmodels.h"

#include "controls/channeleditors_unitselector.h"
#include "helpids_tables.h"
#include "lists/channeleditors_channelpicker.h"

#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "logging/setup_loggersetup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_columneditorslot.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "text/kelm_stringconvert.h"
#include "text/kelm_texthelpers.h"
#include "units/kelm_unitsystem.h"
#include "xml/kelm_helpid.h"

#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

constexpr int GreyText = 17;   // system colour: grey text
constexpr kelm::ModelColour StockRed{255, 0, 0, 255};
constexpr int MaxClassicDlc = 8;
constexpr int MaxCanFdDlc = 64;
// Positions count from 0, so each limit is one below the matching length: 7 for 8 bytes, 63 for
// 64.
constexpr int MaxClassicPosition = 7;
constexpr int MaxCanFdPosition = 63;

// The type editor lists the codes in this order, numeric ones first. Each code in this table must
// satisfy canTransmitTypeReadsChannel() and none in SpecialTypes may, or the channel column would
// be greyed for the wrong types.
constexpr std::uint16_t NumericTypes[] = {35, 11, 10, 6, 7, 8, 9, 2, 3, 4, 5, 19, 20, 21, 22, 0, 33, 1, 34};
constexpr std::uint16_t SpecialTypes[] = {12, 13, 14, 15, 16, 39, 40, 41, 36, 37, 38, 42, 17, 48, 49, 18, 43, 46};
constexpr std::uint8_t OfferedRates[] = {3, 4, 5, 6, 7, 8, 9};

kelm::ModelColour greyText()
{
    // Asked for on each call rather than kept, so the text follows a change of the system colours.
    const wxColour colour = gui::systemColour(GreyText);
    return {colour.Red(), colour.Green(), colour.Blue(), 255};
}

// printf's "%g", as the receive grid shows its numbers.
String generalNumber(double value)
{
    // "%g" gives at most six significant digits and an exponent, so 64 characters are ample.
    // 1234567 comes out as 1.23457e+06.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return String(text);
}

String decimal(unsigned value)
{
    return String(std::to_wstring(value));
}

kelm::Variant checkState(bool on)
{
    return kelm::Variant(static_cast<std::int32_t>(on ? 1 : 0));
}

// A check-box value that does not convert to a boolean is refused: a number, or a text that
// reads as one ("true", "no", "1").
std::optional<bool> booleanOf(const kelm::Variant& value)
{
    // Numbers are tested before text, and a converted value other than 0 counts as on, so 2 ticks
    // the box just as 1 does.
    if (value.isNumeric())
        return value.toInt64() != 0;
    if (!value.isText())
        return std::nullopt;
    // The flag separates a text that reads as false from one that does not read as a boolean at
    // all; the return value alone could not.
    bool ok = false;
    const bool on = kelm::StringToBool(value.toString(), &ok);
    if (!ok)
        return std::nullopt;
    return on;
}

String noTip(const CanTransmitMsg&)
{
    return String();
}

// Wraps an editor factory so that an empty or predefined row gets null, meaning no editor, and
// make runs only for a row that may be edited. The wrapper keeps its own copy of make, since the
// column calls it long after the column method has returned.
template <class Row, class Make>
std::function<wxWindow*(Row&, const kelm::FieldTraitsEditorParams&)> unlessPredefined(Make make)
{
    return [make](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // Decided at compile time because the two predefined checks take different row types; the
        // branch for the other type is not instantiated.
        if constexpr (std::is_same_v<Row, CanTransmitMsg>) {
            if (row.isEmpty() || isCanTransmitMessagePredefined(row))
                return nullptr;
        } else {
            if (row.isEmpty() || isCanTransmitSignalPredefined(row))
                return nullptr;
        }
        return make(row, params);
    };
}

} // namespace

std::span<const std::uint16_t> canTransmitNumericTypes()
{
    return NumericTypes;
}

std::span<const std::uint16_t> canTransmitSpecialTypes()
{
    return SpecialTypes;
}

bool canTransmitTypeReadsChannel(std::uint16_t code)
{
    // The gaps between the ranges are the types that do not read a channel: 11 and 34 give true,
    // 12 and 36 give false. A new numeric code outside these ranges needs a change here as well as
    // in the table.
    return code <= 11 || (code >= 19 && code <= 22) || (code >= 33 && code <= 35);
}

std::span<const std::uint8_t> canTransmitOfferedRates()
{
    return OfferedRates;
}

int canTransmitBrsFlags(bool canFd) noexcept
{
    // These flags govern how the cell presents itself. The rule that a classic frame has no bit
    // rate switch is also kept by the setter in columnBRS(), which tests the row again.
    return canFd ? kelm::ModelFlag::Checkable | kelm::ModelFlag::Default
                 : kelm::ModelFlag::Checkable | kelm::ModelFlag::Selectable | kelm::ModelFlag::Highlight | 0x80;
}

bool canTransmitSignalBeyondDlc(const CanTransmitSignal& signal)
{
    // The last byte is an index from 0 and the DLC is a count, hence >=. With a DLC of 8, last
    // byte 7 still fits and 8 does not.
    return !signal.isEmpty() && canTransmitSignalLastByte(signal) >= canTransmitSignalMessageDlc(signal);
}

bool isCanTransmitSignalPredefined(const CanTransmitSignal& signal)
{
    // A detached item has no message to ask, so it counts as not predefined.
    if (signal.isEmpty() || !signal.item()->isAttached())
        return false;
    const kelm::RCPtr<SetupItem> message = signal.item()->parentItem();
    // The mark is stored on the message, so all of its signals share it. A message without the
    // value reads as 0, not predefined.
    return message && message->storedValueTP<std::uint8_t>(VID_PREDEFINED).value_or(0) != 0;
}

// ---- CanColumnWidths ----

const String& CanColumnWidths::sample(int column) const
{
    // The method returns a reference, so an unknown column needs a string that outlives the call.
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    static const String none;
    return column >= 0 && static_cast<std::size_t>(column) < m_widths.size() ? m_widths[static_cast<std::size_t>(column)].sample
                                                                              : none;
}

std::vector<int> CanColumnWidths::widths(const std::function<int(const String&)>& measure) const
{
    return gui::sampledColumnWidths(m_widths, measure);
}

void CanColumnWidths::apply(gui::AbstractGrid& grid) const
{
    gui::setSampledColumnWidths(grid, m_widths);
}

// ---- message columns ----

CanTransmitModelTraits::CanTransmitModelTraits() : canIdFlags(kelm::CanIdDecimal)
{
    setCloseOnCommit(true);
}

// Adds the column and its width sample together, so that a column's index is also the index of its
// sample. Adding a column any other way would shift the widths of those after it. Callers finish
// the returned column before they start the next one.
CanTransmitModelTraits::Column& CanTransmitModelTraits::startColumn(const wchar_t* title, int id,
                                                                    const kelm::HelpIdData* help, String sample)
{
    Column& column = addColumn(kelm::translate(title));
    column.attribute = id;
    if (help != nullptr)
        column.headerEditText = help->tip;
    column.editText = noTip;
    m_widths.add(std::move(sample));
    return column;
}

void CanTransmitModelTraits::clearAllColumns()
{
    // Columns and samples have to go together; samples left behind would be matched to the columns
    // built next.
    clearColumns();
    m_widths.clear();
}

String CanTransmitModelTraits::getDisplayText(const CanTransmitMsg& row, int column) const
{
    const Column* const found = this->column(column);
    // An index without a column, or a column without a text callback, shows as empty text.
    return found != nullptr && found->displayText ? found->displayText(row) : String();
}

void CanTransmitModelTraits::addColour(Column& column)
{
    column.attributes[kelm::ValueRole::TextColour] = [](const CanTransmitMsg& row) -> std::optional<kelm::ModelColour> {
        if (isCanTransmitMessagePredefined(row))
            return greyText();
        // No value leaves the choice of colour to the grid.
        return std::nullopt;
    };
}


void CanTransmitModelTraits::columnEnable()
{
    Column& column = startColumn(L"Tx", TxColumn, app::helpIds().CanTransmitModel.Enable, String(L"XX"));
    column.flags = kelm::ModelFlag::Checkable;
    // The check box is the cell's whole content, so there is no text beside it.
    column.displayText = [](const CanTransmitMsg&) { return String(); };
    column.values[kelm::ValueRole::CheckState] = [](const CanTransmitMsg& row) { return checkState(row.isEnabled()); };
    column.setters[kelm::ValueRole::CheckState] = [](CanTransmitMsg& row, const kelm::Variant& value) {
        const std::optional<bool> on = booleanOf(value);
        // False reports that nothing was changed, either because the value is no boolean or
        // because the row is predefined. The predefined test is needed here since check boxes do
        // not pass through unlessPredefined().
        if (!on || isCanTransmitMessagePredefined(row))
            return false;
        setCanTransmitMessageEnabled(row, *on);
        return true;
    };
    addColour(column);
}

void CanTransmitModelTraits::columnMessage()
{
    Column& column = startColumn(L"Message", MessageColumn, app::helpIds().CanTransmitModel.Message,
                                 String(L"Long-ish Channel Name 12345678"));
    column.displayText = [](const CanTransmitMsg& row) {
        // A row without an item shows an empty name instead of reaching through null.
        return row.item() ? row.item()->getString(VID_NAME) : String();
    };
    column.editorFactory = unlessPredefined<CanTransmitMsg>([this](CanTransmitMsg& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* edit = new gui::TextEdit(params.parent, row.name(), wxBORDER_THEME);
        edit->SelectAll();
        const gui::ColumnEditorSlot slot(*this, params);
        // The callback holds its own copy of the row, which refers to the same setup item, so it
        // does not depend on the reference passed to the factory.
        edit->valueChanged.connect(edit, slot.committer([row](const String& name) { setCanTransmitMessageName(row, name); }));
        return edit;
    });
    addColour(column);
}

void CanTransmitModelTraits::columnRate()
{
    Column& column = startColumn(L"Rate", RateColumn, app::helpIds().CanTransmitModel.Rate, String(L"9999 Hz"));
    column.displayText = [](const CanTransmitMsg& row) { return logRateText(row.rateCode()); };
    column.editorFactory = unlessPredefined<CanTransmitMsg>([this](CanTransmitMsg& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* box = new gui::DataBoundComboBox<std::uint8_t>(params.parent, wxBORDER_THEME);
        for (const std::uint8_t code : OfferedRates)
            box->appendValue(logRateText(code), code);
        // Selected before the handler is connected, so opening the editor writes nothing. The
        // result is not checked: a stored rate outside the offered codes 3 to 9 stays in the row
        // until the user picks another.
        box->selectValue(row.rateCode());
        const gui::ColumnEditorSlot slot(*this, params);
        box->valueChanged.connect(box, slot.writer([row](std::uint8_t code) { setCanTransmitMessageRate(row, code); }));
        return box;
    });
    addColour(column);
}

void CanTransmitModelTraits::columnId()
{
    Column& column = startColumn(L"ID", IdColumn, app::helpIds().CanTransmitModel.ID, String(L"0x00000000XXX"));
    // The format flags are read at each call through the traits, so changing canIdFlags alters the
    // text without rebuilding the column.
    column.displayText = [this](const CanTransmitMsg& row) { return kelm::formatCanId(row.canId(), canIdFlags); };
    column.editorFactory = unlessPredefined<CanTransmitMsg>([this](CanTransmitMsg& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // This editor comes from canIdEditor instead of being created here, which is why
        // CanTransmitModel::destroyEditor() offers each editor back to it first.
        gui::CanIdEdit* edit =
            canIdEditor.editorFor(params.parent, kelm::CanId(row.canId()), canIdFlags, params.style.alignment);
        edit->selectAll();
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectIdentifierEdit(*edit, slot, [row](kelm::CanId id) { setCanTransmitMessageId(row, id.value()); });
        return edit;
    });
    addColour(column);
}

void CanTransmitModelTraits::columnFD()
{
    Column& column = startColumn(L"FD", FdColumn, app::helpIds().CanTransmitModel.CanFD, String(L"X"));
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const CanTransmitMsg&) { return String(); };
    column.values[kelm::ValueRole::CheckState] = [](const CanTransmitMsg& row) { return checkState(row.isCanFd()); };
    // Changes only the FD mark by this call; the BRS flags and the limits of the length and
    // position editors are worked out from the row whenever they are next asked for.
    column.setters[kelm::ValueRole::CheckState] = [](CanTransmitMsg& row, const kelm::Variant& value) {
        const std::optional<bool> on = booleanOf(value);
        if (!on || isCanTransmitMessagePredefined(row))
            return false;
        setCanTransmitMessageFd(row, *on);
        return true;
    };
    addColour(column);
}

void CanTransmitModelTraits::columnBRS()
{
    Column& column = startColumn(L"BRS", BrsColumn, app::helpIds().CanTransmitModel.BRS, String(L"X"));
    // A function instead of fixed flags, because the result depends on whether this very row is a
    // CAN FD frame.
    column.flagsFunction = [](const CanTransmitMsg& row) { return canTransmitBrsFlags(row.isCanFd()); };
    column.displayText = [](const CanTransmitMsg&) { return String(); };
    column.values[kelm::ValueRole::CheckState] = [](const CanTransmitMsg& row) {
        return checkState(row.isBaudRateSwitch());
    };
    // The bit rate switch exists only in a CAN FD frame.
    column.setters[kelm::ValueRole::CheckState] = [](CanTransmitMsg& row, const kelm::Variant& value) {
        const std::optional<bool> on = booleanOf(value);
        if (!on || !row.isCanFd() || isCanTransmitMessagePredefined(row))
            return false;
        setCanTransmitMessageBrs(row, *on);
        return true;
    };
    addColour(column);
}

void CanTransmitModelTraits::columnLength()
{
    Column& column = startColumn(L"Length", LengthColumn, app::helpIds().CanTransmitModel.Length, String(L"LENGTH"));
    column.displayText = [](const CanTransmitMsg& row) { return decimal(row.dlc()); };
    column.editorFactory = unlessPredefined<CanTransmitMsg>([this](CanTransmitMsg& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        const int maximum = row.isCanFd() ? MaxCanFdDlc : MaxClassicDlc;
        // The start value is capped for the control only. A stored length of 64 on a row that is
        // not CAN FD opens as 8, and the row keeps 64 until the handler below runs.
        auto* box = new gui::SpinBox(params.parent, 0, maximum, std::min<int>(row.dlc(), maximum), wxBORDER_THEME);
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectSpinBox(*box, slot, [row](int length) {
            // Raised to 0 before the cast, since -1 as unsigned would become a very large length.
            setCanTransmitMessageDlc(row, static_cast<unsigned>(std::max(length, 0)));
        });
        return box;
    });
    addColour(column);
}

void CanTransmitModelTraits::columnWaitForAll()
{
    // The translated title serves as its own width sample, so the column suits the header in any
    // language.
    Column& column = startColumn(L"Wait For All", WaitForAllColumn, app::helpIds().CanTransmitModel.WaitForAll,
                                 kelm::translate(L"Wait For All"));
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const CanTransmitMsg&) { return String(); };
    column.values[kelm::ValueRole::CheckState] = [](const CanTransmitMsg& row) { return checkState(row.isWaitForAll()); };
    column.setters[kelm::ValueRole::CheckState] = [](CanTransmitMsg& row, const kelm::Variant& value) {
        const std::optional<bool> on = booleanOf(value);
        if (!on || isCanTransmitMessagePredefined(row))
            return false;
        setCanTransmitMessageWaitForAll(row, *on);
        return true;
    };
    addColour(column);
}

// The order of the calls is the order on screen. Length has index 4 on a classic port but 6 on a
// CAN FD port, so code that must recognise a column should use its attribute and not its index.
// Clearing first allows repeated calls.
void CanTransmitModelTraits::buildColumns(std::uint16_t portKind)
{
    clearAllColumns();
    columnEnable();
    columnMessage();
    columnRate();
    columnId();
    if (portKind == CanTransmitModel::CanFdPort) {
        columnFD();
        columnBRS();
    }
    columnLength();
    columnWaitForAll();
}

bool CanTransmitModel::setPortKind(std::uint16_t portKind)
{
    // Rebuilding for the same kind would drop and announce columns for nothing; false tells the
    // caller that nothing changed.
    if (portKind == traits().builtKind)
        return false;
    const kelm::ModelIndex& root = kelm::ModelIndex::invalid();
    // The count is taken before clearing because the signal needs the old range. Both ends are
    // inclusive, so six columns are announced as 0 to 5, and an empty model announces nothing.
    if (const int removed = traits().columnCount(); removed > 0) {
        traits().clearAllColumns();
        columnsRemoved.emit(root, 0, removed - 1);
    }
    // The columns exist before their insertion is announced, so a listener that asks for them at
    // once finds them.
    traits().buildColumns(portKind);
    if (const int inserted = traits().columnCount(); inserted > 0)
        columnsInserted.emit(root, 0, inserted - 1);
    traits().builtKind = portKind;
    emitReset();
    return true;
}

void CanTransmitModel::clear()
{
    // Taken before the rows go, as the signal below needs the old count.
    const int count = kelm::narrow_cast<int>(rows().size());
    rows().clear();
    // A handler of rowsRemoved may delete this model. The guarded pointer then turns null and the
    // reset is skipped, where an unguarded call would touch a destroyed object.
    const kelm::GuardedPtr<const CanTransmitModel> self(this);
    if (count > 0)
        rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, count - 1);
    if (self)
        emitReset();
}

void CanTransmitModel::destroyEditor(wxWindow* editor, kelm::Model& model, const kelm::ModelIndex& index)
{
    // True means that canIdEditor took its own editor back, and the base must then leave it alone.
    // All other editors take the base's normal route.
    if (!traits().canIdEditor.release(editor))
        ModelEditorFactory::destroyEditor(editor, model, index);
}

// ---- signal columns ----

CanTransmitSignalsModelTraits::CanTransmitSignalsModelTraits()
{
    setCloseOnCommit(true);
    // These calls fix the column order. It is the same for each port kind; CAN FD matters only to
    // the position editor, which asks the row when it opens.
    columnChannel();
    columnType();
    columnPosition();
    columnScalar();
    columnOffset();
    columnUnits();
}

const gui::Icon& CanTransmitSignalsModelTraits::signalIcon() const
{
    // Looked up at first use and then kept, so constructing the traits needs no icon and drawing
    // many rows costs a single search.
    if (!m_icon)
        m_icon = gui::findIcon("can-signal.png");
    return *m_icon;
}

// Keeps the same pairing of column and width sample as the message traits; the signal columns are
// never cleared here, so the two stay in step.
CanTransmitSignalsModelTraits::Column& CanTransmitSignalsModelTraits::startColumn(const wchar_t* title, int id,
                                                                                  const kelm::HelpIdData* help,
                                                                                  String sample)
{
    Column& column = addColumn(kelm::translate(title));
    column.attribute = id;
    if (help != nullptr)
        column.headerEditText = help->tip;
    column.editText = [](const CanTransmitSignal&) { return String(); };
    m_widths.add(std::move(sample));
    return column;
}

String CanTransmitSignalsModelTraits::getDisplayText(const CanTransmitSignal& row, int column) const
{
    const Column* const found = this->column(column);
    return found != nullptr && found->displayText ? found->displayText(row) : String();
}

void CanTransmitSignalsModelTraits::addColour(Column& column)
{
    // Copied out because the callbacks run long after the column reference has gone. The attribute
    // must therefore be set before addColour() is called, which startColumn() sees to.
    const int id = column.attribute;
    column.attributes[kelm::ValueRole::TextColour] = [id](const CanTransmitSignal& row) -> std::optional<kelm::ModelColour> {
        if (isCanTransmitSignalPredefined(row))
            return greyText();
        // The source has no effect on such a type, so its name is greyed although the row can
        // still be edited. Type 12 greys the channel, type 11 does not.
        if (id == ChannelColumn && !canTransmitTypeReadsChannel(canTransmitSignalType(row)))
            return greyText();
        return std::nullopt;
    };
    // Only these two columns turn red when the signal runs past the end of its message. The check
    // is made at each request, so a shorter DLC shows up without any stored state.
    if (id != TypeColumn && id != PositionColumn)
        return;
    column.attributes[kelm::ValueRole::BackgroundColour] = [](const CanTransmitSignal& row) -> std::optional<kelm::ModelColour> {
        if (canTransmitSignalBeyondDlc(row))
            return StockRed;
        return std::nullopt;
    };
}

void CanTransmitSignalsModelTraits::columnChannel()
{
    Column& column = startColumn(L"Channel", ChannelColumn, app::helpIds().CanTransmitSignalsModel.channel,
                                 String(L"Long-ish Channel Name 12345678"));
    column.displayText = [](const CanTransmitSignal& row) { return canTransmitSignalSourceName(row); };
    column.icon = true;
    column.values[kelm::ValueRole::Image] = [this](const CanTransmitSignal&) { return gui::iconToVariant(signalIcon()); };
    column.editorFactory = unlessPredefined<CanTransmitSignal>([this](CanTransmitSignal& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* picker = new ChannelPicker(params.parent, 0, wxBORDER_THEME);
        // Until setSetup() has supplied a channel model, the picker is left with the one it was
        // created with.
        if (channels)
            picker->setModel(channels);
        // Set before the handler is connected, so showing the current source does not write it
        // back to the signal.
        picker->setChannel(canTransmitSignalSource(row));
        const gui::ColumnEditorSlot slot(*this, params);
        picker->channelChanged.connect(picker, slot.writer([row](const kelm::GuardedPtr<Channel>& picked) {
            // The signal stores the setup channel behind what was picked, never a unified one.
            kelm::GuardedPtr<Channel> source;
            // Picking nothing, or a channel without a primary one, leaves source null, and that
            // null is stored in place of the old source.
            if (picked)
                if (const kelm::GuardedPtr<SetupChannel> primary = picked->primaryChannel())
                    source = kelm::GuardedPtr<Channel>(primary.get());
            setCanTransmitSignalSource(row, source);
        }));
        return picker;
    });
    addColour(column);
}

void CanTransmitSignalsModelTraits::columnType()
{
    Column& column = startColumn(L"Type", TypeColumn, app::helpIds().CanTransmitSignalsModel.type,
                                 String(L"Minutes and Seconds BE"));
    column.displayText = [](const CanTransmitSignal& row) { return canTransmitDataTypeName(canTransmitSignalType(row)); };
    column.editorFactory = unlessPredefined<CanTransmitSignal>([this](CanTransmitSignal& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* box = new gui::DataBoundComboBox<std::uint16_t>(params.parent, wxBORDER_THEME);
        for (const std::uint16_t code : NumericTypes)
            box->appendValue(canTransmitDataTypeName(code), code);
        for (const std::uint16_t code : SpecialTypes)
            box->appendValue(canTransmitDataTypeName(code), code);
        // A stored code found in neither table makes the list show the default type. The handler
        // is not connected yet, so the row keeps its own code until the user picks one.
        if (!box->selectValue(canTransmitSignalType(row)))
            box->selectValue(CanTransmitDefaults::DataSpec);
        const gui::ColumnEditorSlot slot(*this, params);
        box->valueChanged.connect(box, slot.writer([row](std::uint16_t code) { setCanTransmitSignalType(row, code); }));
        return box;
    });
    addColour(column);
}

void CanTransmitSignalsModelTraits::columnPosition()
{
    Column& column = startColumn(L"Position", PositionColumn, app::helpIds().CanTransmitSignalsModel.position,
                                 kelm::translate(L"Position") + String(L"X"));
    column.displayText = [](const CanTransmitSignal& row) { return decimal(canTransmitSignalPosition(row)); };
    column.editorFactory = unlessPredefined<CanTransmitSignal>([this](CanTransmitSignal& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // The limit depends on the frame type alone and not on the DLC, so a position past the end
        // of a short message can be entered; addColour() then marks it red.
        const int maximum = isCanTransmitSignalMessageFd(row) ? MaxCanFdPosition : MaxClassicPosition;
        // Capped for the control only: a stored position of 20 in a classic message opens as 7 and
        // is not rewritten by opening the editor.
        auto* box = new gui::SpinBox(params.parent, 0, maximum, std::min<int>(canTransmitSignalPosition(row), maximum),
                                     wxBORDER_THEME);
        const gui::ColumnEditorSlot slot(*this, params);
        gui::connectSpinBox(*box, slot, [row](int position) {
            setCanTransmitSignalPosition(row, static_cast<std::uint16_t>(std::max(position, 0)));
        });
        return box;
    });
    addColour(column);
}

namespace {

// Builds the editor shared by Scalar and Offset, which differ only in the getter and setter passed
// in. The flags are held by reference, so the traits they belong to must live as long as the
// factory; storing the factory in a column of those same traits ensures this.
template <class Setter>
std::function<wxWindow*(CanTransmitSignal&, const kelm::FieldTraitsEditorParams&)>
numberEditor(kelm::ModelTraitsFlags& flags, double (*getter)(const CanTransmitSignal&), Setter setter)
{
    return unlessPredefined<CanTransmitSignal>([&flags, getter, setter](CanTransmitSignal& row,
                                                                        const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // Starts from the stored double and not from the cell's text, so the rounding of
        // generalNumber() does not enter the edit.
        auto* edit = new gui::DoubleEdit(params.parent, getter(row), wxBORDER_THEME);
        edit->SelectAll();
        const gui::ColumnEditorSlot slot(flags, params);
        edit->valueChanged.connect(edit, slot.committer([row, setter](double value) { setter(row, value); }));
        return edit;
    });
}

} // namespace

void CanTransmitSignalsModelTraits::columnScalar()
{
    Column& column = startColumn(L"Scalar", ScalarColumn, app::helpIds().CanTransmitSignalsModel.Scalar,
                                 String(L"99999999999"));
    // Shown with six significant digits, so 0.123456789 reads 0.123457 while the signal keeps the
    // full value.
    column.displayText = [](const CanTransmitSignal& row) { return generalNumber(canTransmitSignalMultiplier(row)); };
    column.editorFactory = numberEditor(*this, &canTransmitSignalMultiplier, &setCanTransmitSignalMultiplier);
    addColour(column);
}

void CanTransmitSignalsModelTraits::columnOffset()
{
    Column& column = startColumn(L"Offset", OffsetColumn, app::helpIds().CanTransmitSignalsModel.Offset,
                                 String(L"99999999999"));
    column.displayText = [](const CanTransmitSignal& row) { return generalNumber(canTransmitSignalOffset(row)); };
    column.editorFactory = numberEditor(*this, &canTransmitSignalOffset, &setCanTransmitSignalOffset);
    addColour(column);
}

void CanTransmitSignalsModelTraits::columnUnits()
{
    Column& column = startColumn(L"Units", UnitsColumn, app::helpIds().CanTransmitSignalsModel.Units,
                                 String(L"aaaaaaa:bbbbbb"));
    column.displayText = [](const CanTransmitSignal& row) { return canTransmitSignalUnitsText(row); };
    column.editorFactory = unlessPredefined<CanTransmitSignal>([this](CanTransmitSignal& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* selector = new vlx::UnitSelector(params.parent, wxBORDER_THEME);
        const kelm::GuardedPtr<Channel> source = canTransmitSignalSource(row);
        // Units are offered from the setup that owns the source channel. A signal without a
        // source, or whose source has no setup, falls back to a newly made unit system, so its
        // units can still be edited.
        Setup* const setup = source ? source->setup() : nullptr;
        const std::shared_ptr<kelm::units::UnitSystem> system =
            setup != nullptr ? setup->unitSystem() : kelm::units::makeUnitSystem();
        if (system)
            selector->setUnitSystem(kelm::units::UnitSystemImmutable(*system));
        // Follows the unit system, so the selector already has it when the unit arrives, and
        // precedes the connection, so the initial unit is not written back.
        selector->setUnit(canTransmitSignalUnits(row));
        const gui::ColumnEditorSlot slot(*this, params);
        selector->unitChanged.connect(selector, slot.committer([row](const kelm::units::UnitID& units) {
            setCanTransmitSignalUnits(row, units);
        }));
        return selector;
    });
    addColour(column);
}

void CanTransmitSignalsModel::setSetup(const std::shared_ptr<Setup>& setup)
{
    // Without a setup the pointer is emptied, which columnChannel() tests before use. The factory
    // reads it when an editor is created, so a change here reaches the next picker and not one
    // already open.
    traits().channels = setup ? setup->channelFilterModel(ChannelFilterFlags::fromWord(0x1400))
                              : kelm::RefCountedGuardedPtr<ChannelFilterModel>();
}
