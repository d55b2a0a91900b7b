// The rows of a logic sensor's list (the conditions of a logic channel, the messages of a
// notification): a proxy over the TID_GROUP children of the sensor item, the group made when
// missing, whose row removal goes to the traits' handler.
#pragma once

#include "document/setup_node.h"
#include "document/setup_tidmodel.h"

#include "storage_ids.h"

#include "core/kelm_rcobject.h"
#include "model/kelm_modelproxy.h"
#include "model/kelm_modelselection.h"

#include <memory>

template <class Traits>
class SensorRowsProxy : public kelm::ModelProxyTraits<TidModel, Traits>
{
public:
    ~SensorRowsProxy() override { this->setSourceModel(nullptr); }

    TidModel* sensorRows() const { return m_rows.get(); }

    // To the traits' handler, answering true; false without one.
    bool removeRows(const kelm::ModelSelection& selection) override
    {
        if (!this->traits().removeRowsHandler)
            return false;
        this->traits().removeRowsHandler(selection);
        return true;
    }

protected:
    // Lets go of the rows shown and, with an attached sensor item, shows its TID_GROUP children.
    void showSensorRows(const kelm::RCPtr<SetupItem>& sensor)
    {
        this->setSourceModel(nullptr);
        m_rows.reset();
        if (!sensor || !sensor->isAttached())
            return;
        kelm::RCPtr<SetupGroup> group = sensor->childGroup(TID_GROUP, true);
        if (!group)
            return;
        m_rows = std::make_unique<TidModel>(std::move(group));
        this->setSourceModel(m_rows.get());
    }

private:
    std::unique_ptr<TidModel> m_rows;
};
