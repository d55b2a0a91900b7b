/*
 * Describes the grid of a logic channel's conditions: five columns whose texts are read from the
 * stored setup and whose cells are edited through properties made on demand. The constructor fills
 * the column list and the m_info table beside it. An editor factory later calls makeProperty(),
 * which picks the getter, setter and policy for the column. Writes to a row go through editRow()
 * in a named undo scope, while a chosen input is handed to AlarmConditionList, since inputs are
 * references of the channel and not values of the row.
 */
#include "logic/setup_logicconditionmodel.h"

#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"
#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_logicchannelinfo.h"
#include "sensors/setup_conditionchoices.h"

#include "storage_ids.h"

#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <cmath>
#include <limits>
#include <locale>
#include <span>
#include <sstream>
#include <utility>

namespace {

using Row = kelm::RCPtr<SetupItem>;

constexpr std::uint8_t LessThan = 1;
constexpr std::uint8_t NoOperator = 0;
// The comparisons in the order the choice offers them.
constexpr std::uint8_t ComparatorChoices[] = {4, 3, 1, 5, 2, 6};
// The operators the grid may choose; XOR and NOT are shown when stored, never chosen here.
constexpr std::uint8_t OperatorChoices[] = {1, 2, 3};

std::uint8_t comparatorOf(SetupItem& row)
{
    return row.storedValueTP<std::uint8_t>(VID_COMPARATOR).value_or(LessThan);
}

std::uint8_t operatorOf(SetupItem& row)
{
    return row.storedValueTP<std::uint8_t>(VID_LOGIC).value_or(NoOperator);
}

double limitOf(SetupItem& row)
{
    return row.storedValueTP<double>(VID_DOUBLE).value_or(0.0);
}

// NaN stands for a row without a tolerance. The column shows it as empty text, and the property's
// setter turns it back into a deleted value, so 0 remains a real tolerance.
double toleranceOf(SetupItem& row)
{
    return row.storedValueTP<double>(VID_TOLERANCE).value_or(std::numeric_limits<double>::quiet_NaN());
}

// A property over the row item through a getter and a setter; every set runs in the setup's
// property undo scope.
template <class T, class Policy>
kelm::RCPtr<kelm::Property> rowProperty(const LogicColumnInfo& info, const kelm::String& title,
                                        std::function<T()> get, std::function<void(const T&)> set, Policy policy,
                                        Setup& setup)
{
    using Accessor = kelm::PropertyAccessor<std::function<T()>, std::function<void(const T&)>>;
    using UndoPolicy = kelm::UndoPropertyPolicy<Policy>;
    UndoPolicy undo(policy);
    undo.setUndoTarget(&setup);
    return kelm::makeRC<kelm::Property2<Accessor, UndoPolicy>>(
        Accessor(std::move(get), std::move(set)),
        kelm::makePropertyDescription(kelm::String(info.key), title, kelm::findHelpEntry(info.key).tip), undo);
}

// The write is called before the function returns and while the scope is open, so callers may
// capture their locals by reference.
template <class Write>
void editRow(SetupItem& row, const wchar_t* name, Write write)
{
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*row.setup(), [name] { return kelm::translate(name); });
    write();
}

// The codes must not be empty, since front() is read. The first one becomes the default: 4 for the
// comparisons, 1 for the operators.
kelm::ChoicePolicy<unsigned char> choicesOf(std::span<const std::uint8_t> codes, kelm::String (*text)(int))
{
    kelm::ChoicePolicy<unsigned char> choices;
    for (const std::uint8_t code : codes)
        choices.entries.emplace_back(text(code), code);
    choices.defaultValue = codes.front();
    return choices;
}

} // namespace

kelm::String streamNumberText(double value)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return kelm::String(out.str());
}

// ---- LogicConditionTraits ----

LogicConditionTraits::LogicConditionTraits()
{
    // The calls must follow the order of the column indexes: addColumn() appends, while m_info is
    // filled by index, and makeProperty() reads both with the same number.
    columnInput();
    columnCondition();
    columnLimit();
    columnTolerance();
    columnLogic();
}

const LogicColumnInfo& LogicConditionTraits::columnInfo(int column) const
{
    // A static empty entry, so that a reference can be returned for a column out of range too.
    static const LogicColumnInfo none;
    return column >= 0 && column < ColumnCount ? m_info[static_cast<std::size_t>(column)] : none;
}

LogicConditionTraits::Column& LogicConditionTraits::addDescribedColumn(int index, const wchar_t* title, const char* key,
                                                                       const kelm::String& sample, int id)
{
    Column& column = addColumn(kelm::translate(title));
    // The attribute is not the position: Tolerance is added before Logic, yet carries 4 where
    // Logic carries 3.
    column.attribute = id;
    column.headerEditText = kelm::findHelpEntry(key).tip;
    // Without a sample of its own a column takes its title as the sample.
    m_info[static_cast<std::size_t>(index)] = LogicColumnInfo{key, sample.empty() ? column.title : sample};
    return column;
}

void LogicConditionTraits::addEditorFactory(Column& column, int index)
{
    column.editorFactory = [this, index](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        // Without a property no editor opens. That is how a detached row and the operator of the
        // last row stay closed to editing.
        kelm::RCPtr<kelm::Property> property = makeProperty(index, row);
        if (!property)
            return nullptr;
        // Held in the member because a local pointer would let go of the property on return, while
        // the editor made from it may still be open. The next editor replaces it.
        openEditorProperty = std::move(property);
        return openEditorProperty->createEditor(params.model, params.parent);
    };
}

void LogicConditionTraits::columnInput()
{
    Column& column =
        addDescribedColumn(InputColumn, L"Input", "LogicConditionModel/Input", kelm::String(L"Long-ish Channel Name"), 0);
    // Captures this because the input hangs on logicChannel, which belongs to the traits and not
    // to the row.
    column.displayText = [this](const Row& row) {
        const kelm::GuardedPtr<Channel> channel = input(row);
        return channel ? channel->name() : kelm::String();
    };
    addEditorFactory(column, InputColumn);
}

void LogicConditionTraits::columnCondition()
{
    Column& column = addDescribedColumn(ConditionColumn, L"Condition", "LogicConditionModel/Condition", {}, 1);
    column.displayText = [](const Row& row) { return row ? comparatorText(comparatorOf(*row)) : kelm::String(); };
    column.editText = [](const Row& row) { return row ? comparatorDescription(comparatorOf(*row)) : kelm::String(); };
    addEditorFactory(column, ConditionColumn);
}

void LogicConditionTraits::columnLimit()
{
    Column& column =
        addDescribedColumn(LimitColumn, L"Limit", "LogicConditionModel/Limit", kelm::String(L"999999.999"), 2);
    column.displayText = [](const Row& row) { return row ? streamNumberText(limitOf(*row)) : kelm::String(); };
    addEditorFactory(column, LimitColumn);
}

void LogicConditionTraits::columnTolerance()
{
    Column& column = addDescribedColumn(ToleranceColumn, L"Tolerance", "LogicConditionModel/Tolerance", {}, 4);
    column.displayText = [](const Row& row) {
        // A missing row and a row without a tolerance both come to NaN, so one test covers them.
        const double tolerance = row ? toleranceOf(*row) : std::numeric_limits<double>::quiet_NaN();
        return std::isnan(tolerance) ? kelm::String() : streamNumberText(tolerance);
    };
    addEditorFactory(column, ToleranceColumn);
}

void LogicConditionTraits::columnLogic()
{
    Column& column = addDescribedColumn(LogicColumn, L"Logic", "LogicConditionModel/Logic", {}, 3);
    column.displayText = [](const Row& row) { return row ? logicOperatorText(operatorOf(*row)) : kelm::String(); };
    column.editText = [](const Row& row) { return row ? logicOperatorDescription(operatorOf(*row)) : kelm::String(); };
    addEditorFactory(column, LogicColumn);
}

kelm::GuardedPtr<Channel> LogicConditionTraits::input(const Row& row) const
{
    if (!row || !logicChannel)
        return nullptr;
    // The position is asked for at each call and not kept, so a property made earlier still finds
    // its input after rows above were removed. Row 2 reads reference 3.
    const std::int32_t index = row->indexInGroup();
    if (index < 0 || index >= AlarmConditionList::MaxConditions)
        return nullptr;
    const kelm::RCPtr<SetupItem> target = logicChannel->getReference(static_cast<std::uint16_t>(index + 1));
    if (!target)
        return nullptr;
    return kelm::GuardedPtr<Channel>(target->setup()->channelOf(target).get());
}

void LogicConditionTraits::setInput(const Row& row, const kelm::GuardedPtr<Channel>& chosen)
{
    const kelm::RCPtr<SetupItem> logic = logicChannel ? channelOutputItem(*logicChannel) : nullptr;
    if (!row || !chosen || !logic)
        return;
    // A temporary list with no sensor item is enough, since setInput() there needs only the
    // channel item and checks the row against MaxConditions. It also opens the undo step, so
    // editRow() is not used here.
    AlarmConditionList(logic, nullptr, logicChannel->name()).setInput(row->indexInGroup(), chosen);
}

kelm::RCPtr<kelm::Property> LogicConditionTraits::makeProperty(int column, const Row& row)
{
    // A detached row is turned away before its setup is dereferenced below.
    if (!row || !row->isAttached())
        return nullptr;
    Setup& setup = *row->setup();
    const LogicColumnInfo& info = columnInfo(column);
    const kelm::String title = kelm::field_traits::titleOf(this->column(column));
    switch (column) {
    case InputColumn: {
        using C = kelm::GuardedPtr<Channel>;
        InputChannelPolicy channels;
        channels.setup = &setup;
        // Narrows what the editor offers; the logic channel itself, if it is chosen all the same,
        // is passed over by AlarmConditionList::setInput().
        channels.filter = ChannelFilterFlag::NumericOutput;
        channels.hiddenChannel = channel;
        // The row is captured as a counted pointer, so the item lives as long as the property. The
        // traits are captured as a plain pointer and must outlive it.
        return rowProperty<C>(
            info, title, [this, row] { return input(row); }, [this, row](const C& chosen) { setInput(row, chosen); },
            channels, setup);
    }
    case ConditionColumn:
        return rowProperty<unsigned char>(
            info, title, [row] { return comparatorOf(*row); },
            [row](const unsigned char& code) {
                editRow(*row, L"Set logic condition comparison operator",
                        [&] { row->insertValueT(VID_COMPARATOR, static_cast<std::uint8_t>(code)); });
            },
            choicesOf(ComparatorChoices, comparatorText), setup);
    case LimitColumn: {
        kelm::RealPropertyPolicy number;
        return rowProperty<double>(
            info, title, [row] { return limitOf(*row); },
            [row](const double& limit) {
                editRow(*row, L"Set logic condition limit value", [&] { row->insertValueT(VID_DOUBLE, limit); });
            },
            number, setup);
    }
    case ToleranceColumn: {
        kelm::RealPropertyPolicy number;
        // Lets the field be cleared, which the limit's policy above is not told to allow.
        number.allowEmpty = true;
        return rowProperty<double>(
            info, title, [row] { return toleranceOf(*row); },
            [row](const double& tolerance) {
                editRow(*row, L"Set logic condition tolerance value", [&] {
                    // Deleting the value keeps NaN out of the store; the next read then finds
                    // nothing and gives NaN again.
                    if (std::isnan(tolerance))
                        row->deleteValue(VID_TOLERANCE);
                    else
                        row->insertValueT(VID_TOLERANCE, tolerance);
                });
            },
            number, setup);
    }
    case LogicColumn:
        // The last row joins nothing: it has no operator to choose.
        if (operatorOf(*row) == NoOperator)
            return nullptr;
        // The choices hold no 0, so an edit here cannot turn a row in the middle into one that
        // joins nothing.
        return rowProperty<unsigned char>(
            info, title, [row] { return operatorOf(*row); },
            [row](const unsigned char& code) {
                editRow(*row, L"Set logic condition logical operator",
                        [&] { row->insertValueT(VID_LOGIC, static_cast<std::uint8_t>(code)); });
            },
            choicesOf(OperatorChoices, logicOperatorText), setup);
    default:
        return nullptr;
    }
}

// ---- LogicConditionModel ----

LogicConditionModel::LogicConditionModel() = default;

void LogicConditionModel::setChannelInfo(const LogicChannelInfo& info)
{
    // The info hands over the sensor item it took when it was bound; an unbound info gives a null
    // one.
    showSensorRows(info.sensorItem());
}
