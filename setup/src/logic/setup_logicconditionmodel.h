// The grid of a logic channel's conditions: one row per condition item (a TidModel over the
// TID_GROUP children of the channel's logic sensor) and five columns, Input, Condition,
// Limit, Tolerance and Logic. Each cell's editor edits a property bound to the row's item;
// every set is one undo step of the setup (the property's), which the named step of the edit
// itself joins.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"
#include "document/setup_tidmodel.h"
#include "logic/setup_sensorrowsproxy.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_modelproxy.h"
#include "model/kelm_property.h"

#include <array>
#include <functional>
#include <memory>

class LogicChannelInfo;

// How a column introduces itself besides its title: the help id it is keyed by and the text
// whose width sets its first width.
struct LogicColumnInfo
{
    const char* key = "";
    kelm::String sample;
};

class LogicConditionTraits : public kelm::ModelTraits<kelm::RCPtr<SetupItem>>
{
public:
    enum ColumnIndex : int
    {
        InputColumn = 0,
        ConditionColumn = 1,
        LimitColumn = 2,
        ToleranceColumn = 3,
        LogicColumn = 4,
        ColumnCount = 5,
    };
    using RemoveRowsHandler = std::function<void(const kelm::ModelSelection&)>;

    LogicConditionTraits();
    // The columns' functions refer to this object.
    LogicConditionTraits(const LogicConditionTraits&) = delete;
    LogicConditionTraits& operator=(const LogicConditionTraits&) = delete;

    // The channel being edited (the page's); the input picker leaves it out.
    kelm::GuardedPtr<Channel> channel;
    // The logic channel's resolved setup channel, whose references are the rows' inputs.
    kelm::GuardedPtr<Channel> logicChannel;
    RemoveRowsHandler removeRowsHandler;
    // The property behind the cell editor made last; it lives as long as that editor.
    kelm::RCPtr<kelm::Property> openEditorProperty;

    const LogicColumnInfo& columnInfo(int column) const;
    // The property a cell of the column edits; null where the cell has no editor (the Logic
    // cell of a row whose operator is 0) and for a row that is no item.
    kelm::RCPtr<kelm::Property> makeProperty(int column, const kelm::RCPtr<SetupItem>& row);

    // The row's input: reference row + 1 of the logic channel, as a channel; null when none.
    kelm::GuardedPtr<Channel> input(const kelm::RCPtr<SetupItem>& row) const;
    void setInput(const kelm::RCPtr<SetupItem>& row, const kelm::GuardedPtr<Channel>& chosen);

private:
    void columnInput();
    void columnCondition();
    void columnLimit();
    void columnTolerance();
    void columnLogic();
    Column& addDescribedColumn(int index, const wchar_t* title, const char* key, const kelm::String& sample, int id);
    void addEditorFactory(Column& column, int index);

    std::array<LogicColumnInfo, ColumnCount> m_info;
};

class LogicConditionModel final : public SensorRowsProxy<LogicConditionTraits>
{
public:
    // Empty: no rows until a channel with a sensor item is set.
    LogicConditionModel();

    // Lets go of the rows shown and, when the info has a sensor item, shows the TID_GROUP
    // children of that item (the group made when missing).
    void setChannelInfo(const LogicChannelInfo& info);
    TidModel* conditionRows() const { return sensorRows(); }
};

// A number as a default wide stream writes a double: six significant digits, general
// notation ("0.5", "1.23457e+06"), whatever the program's locale.
kelm::String streamNumberText(double value);
