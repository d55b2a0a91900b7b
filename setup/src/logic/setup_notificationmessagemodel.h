// The grid of a notification channel's messages: one row per message item (a TidModel over
// the TID_GROUP children of the channel's sensor) and four columns: the message's input
// channel (reference 68 of its link item), the label text, the channel whose value the label
// shows (reference 1 of the link item) and that value's number format. The link item of a
// row is the channel item's TID_GROUP child whose VID_IDNUM is the row's index.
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
#include <cstdint>
#include <functional>
#include <memory>

class NotificationMessageTraits : public kelm::ModelTraits<kelm::RCPtr<SetupItem>>
{
public:
    enum ColumnIndex : int
    {
        InputColumn = 0,
        LabelColumn = 1,
        LabelInputColumn = 2,
        LabelInputFormatColumn = 3,
        ColumnCount = 4,
    };
    // The message's input and the label's input, as reference ids of the link item.
    static constexpr std::uint16_t InputReference = 68;
    static constexpr std::uint16_t LabelInputReference = 1;
    static constexpr int DefaultColumnFlags = 7;
    using RemoveRowsHandler = std::function<void(const kelm::ModelSelection&)>;

    NotificationMessageTraits();
    // The columns' functions refer to this object.
    NotificationMessageTraits(const NotificationMessageTraits&) = delete;
    NotificationMessageTraits& operator=(const NotificationMessageTraits&) = delete;

    // The channel as the page was given it; the input pickers leave it out.
    kelm::GuardedPtr<Channel> pageChannel;
    // The resolved setup channel whose output item holds the link items.
    kelm::GuardedPtr<Channel> editedChannel;
    kelm::RCPtr<kelm::Property> openEditorProperty;
    RemoveRowsHandler removeRowsHandler;

    // The help id a column is keyed by and its width sample.
    const char* columnKey(int column) const;
    const kelm::String& columnSample(int column) const;

    // The target of the reference of the message's link item; null without either.
    kelm::RCPtr<SetupItem> inputReference(const kelm::RCPtr<SetupItem>& message, std::uint16_t reference) const;
    // The name with units of the channel owning that target; empty when none.
    kelm::String inputText(const kelm::RCPtr<SetupItem>& message, std::uint16_t reference) const;
    // Points the reference of the link item at the message's index to the chosen channel's
    // resolved setup channel, as the step "Set condition input channel". Nothing for an empty
    // or gone channel, the edited channel itself or a channel that does not resolve; a message
    // without a link item at its index opens and closes the step and changes nothing.
    void setInput(const kelm::RCPtr<SetupItem>& message, const kelm::GuardedPtr<Channel>& channel,
                  std::uint16_t reference);
    // The property a cell of the column edits; null for a row that is no live item.
    kelm::RCPtr<kelm::Property> makeProperty(int column, const kelm::RCPtr<SetupItem>& message);

private:
    Column& addDescribedColumn(int index, const wchar_t* title, const char* key, const wchar_t* sample);
    void addEditorFactory(Column& column, int index);
    void columnInput(int index, const wchar_t* title, const char* key, std::uint16_t reference);
    void columnText(int index, const wchar_t* title, const char* key, const wchar_t* sample, std::uint16_t vid);

    std::array<const char*, ColumnCount> m_keys{};
    std::array<kelm::String, ColumnCount> m_samples;
    std::array<std::uint16_t, ColumnCount> m_targets{};
};

class WarningMsgModelProxy final : public SensorRowsProxy<NotificationMessageTraits>
{
public:
    WarningMsgModelProxy();

    // Lets go of the rows shown and, with a sensor item, shows its TID_GROUP children (the
    // group made when missing).
    void setSensorItem(const kelm::RCPtr<SetupItem>& sensor);
    TidModel* messageRows() const { return sensorRows(); }
};
