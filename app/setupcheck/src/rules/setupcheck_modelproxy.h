// The check view's model: the messages of a setup's check model with columns of its own
// ("Severity", "Message"). The source is given and replaced while the view lives; without one
// the proxy has no rows.
#pragma once

#include "document/setup_checkmodel.h"

#include "model/kelm_modelproxy.h"

class SetupCheckModelProxy final : public kelm::ModelProxyTraits<SetupCheckModel, SetupCheckModelTraits>
{
public:
    SetupCheckModelProxy();
    ~SetupCheckModelProxy() override;
    SetupCheckModelProxy(const SetupCheckModelProxy&) = delete;
    SetupCheckModelProxy& operator=(const SetupCheckModelProxy&) = delete;
};
