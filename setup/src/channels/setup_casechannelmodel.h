// CaseChannelModel: the condition list of a case channel as the rows of a two-column model,
// "Condition" and "Output Value". Row i is the channel item's reference i + 1 (the condition
// channel) and its TID_GROUP child i (VID_DOUBLE, the output value); the operations keep the
// two in step. A case channel holds at most 63 rows. The model follows the channel item's
// events; the in-place editors of its cells are the page's. GUI thread only.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_model.h"

#include <cstdint>

class ChannelFilterModel;

class CaseChannelModel : public kelm::Model, public SetupNodeListener
{
public:
    // Reference ids stay below this: at most 63 rows.
    static constexpr std::uint16_t ReferenceLimit = 64;

    CaseChannelModel() = default;
    ~CaseChannelModel() override;
    CaseChannelModel(const CaseChannelModel&) = delete;
    CaseChannelModel& operator=(const CaseChannelModel&) = delete;

    // Binds the model to the main setup channel's item (a dead pointer unbinds); recounts the
    // rows and resets.
    void setChannel(const kelm::GuardedPtr<SetupChannel>& channel);
    const kelm::GuardedPtr<SetupChannel>& channel() const noexcept { return m_channel; }
    const kelm::RCPtr<SetupItem>& channelItem() const noexcept { return m_item; }
    // The list the condition editor offers; the page holds it.
    void setPickerModel(const kelm::GuardedPtr<ChannelFilterModel>& model) { m_pickerModel = model; }
    const kelm::GuardedPtr<ChannelFilterModel>& pickerModel() const noexcept { return m_pickerModel; }

    // The reference id of a row: row + 1.
    static std::uint16_t referenceId(int row);
    bool isRow(int row) const noexcept { return row >= 0 && row < m_rows; }

    // VID_DOUBLE of the row's item; 0 without one.
    double value(int row) const;
    // Written only when absent or different (NaN always); nothing outside the rows.
    void setValue(int row, double value);
    kelm::RCPtr<SetupItem> inputItem(int row) const;
    // The unified channel of the row's condition; null without one.
    kelm::GuardedPtr<Channel> inputChannel(int row) const;
    // Points the row's reference at the item, or removes it for null; nothing outside the rows.
    void setInputItem(int row, const kelm::RCPtr<SetupItem>& item);
    // The channel's primary channel's item; a dead channel clears the condition.
    void setInput(int row, const kelm::GuardedPtr<Channel>& channel);
    // A new last row with the condition (none for null) and the old row count as its value;
    // nothing without an item or at the row limit.
    void appendInput(const kelm::RCPtr<SetupItem>& item);

    bool removeRow(int row) override;
    // The selected rows, highest first, each with its reference, its value and the
    // renumbering of the references above it; one reset.
    bool removeRows(const kelm::ModelSelection& selection) override;
    // The selected rows by one, conditions and values together; a row that would pass the
    // top or the bottom refuses the whole move.
    bool moveRows(const kelm::ModelSelection& selection, int direction) override;

    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void recount();
    // One row's removal without the reset.
    void eraseRow(int row);
    void renumberReferences(std::uint16_t removedId);
    kelm::RCPtr<SetupItem> valueItem(int row) const;

    kelm::GuardedPtr<SetupChannel> m_channel;
    kelm::RCPtr<SetupItem> m_item;
    int m_rows = 0;
    kelm::GuardedPtr<ChannelFilterModel> m_pickerModel;
};
