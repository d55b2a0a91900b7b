// TidModel: the items of one setup group (the children of one type id under one setup item)
// as the rows of a one-column list model. The model keeps no copy: every answer is read from
// the group when asked, and every event the group delivers resets the model, after which
// views read the rows again. Editors of graphics, tags, LED rules and CAN signals build on it
// and add their columns through column traits. GUI thread only.
#pragma once

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_model.h"

#include <cstdint>

class SetupGroup;
class SetupItem;

class TidModel : public kelm::Model, public SetupNodeListener
{
public:
    // A model without group: no rows until setGroup gives it one.
    TidModel();
    // Holds the group and listens to it; the group must not be empty.
    explicit TidModel(kelm::RCPtr<SetupGroup> group);
    // Stops listening to its group, then lets go of it.
    ~TidModel() override;

    TidModel(const TidModel&) = delete;
    TidModel& operator=(const TidModel&) = delete;

    // Moves the listener registration to the new group (which may be empty). Emits nothing:
    // the caller resets the model when the rows changed.
    void setGroup(kelm::RCPtr<SetupGroup> group);
    const kelm::RCPtr<SetupGroup>& group() const { return m_group; }

    // The item of a row; empty without group or when the row is outside 0 .. size - 1.
    virtual kelm::RCPtr<SetupItem> itemAtRow(int row) const;
    // A new item at the end of the group. kelm::InternalException "TidModel::appendItem group
    // not set" without group; the group's own errors pass through.
    kelm::RCPtr<SetupItem> appendItem();
    // Removes the row's item from the group. kelm::InternalException "TidModel::eraseRow group
    // not set" without group.
    void eraseRow(int row);
    // The first row holding the item (by identity); -1 when none or without group.
    int rowOf(const SetupItem* item) const;

    // The row access of the proxies that add columns over the rows (kelm::ModelProxyGet).
    using Row = kelm::RCPtr<SetupItem>;
    bool isValidRow(int row) const;
    Row rowAt(int row) const { return itemAtRow(row); }

    // ---- kelm::Model: one column; the display role shows the item's VID_NAME ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;

    // ---- SetupNodeListener: whatever happened in the group, the rows are read again ----
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    kelm::RCPtr<SetupGroup> m_group;
};
