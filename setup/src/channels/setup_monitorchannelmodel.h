// The list of monitor entries a setup page keeps: each row a counted reference to a monitor
// entry item, shown by its stored name in one text column. The list behaviours are those of
// every deque model; the page that owns the list gives it its editors and further columns.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

class MonitorChannelModelTraits : public kelm::ModelTraits<kelm::RCPtr<SetupItem>>
{
public:
    MonitorChannelModelTraits();
    // The entry's VID_NAME; empty for a null row.
    kelm::String getDisplayText(const kelm::RCPtr<SetupItem>& row, int column) const override;
};

class MonitorChannelModel final : public kelm::DequeModel<kelm::RCPtr<SetupItem>, MonitorChannelModelTraits>
{
};
