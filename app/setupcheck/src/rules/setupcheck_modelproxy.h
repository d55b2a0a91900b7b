// The check view's model: the messages of a setup's check model with columns of its own
// ("Severity", "Message"). The source is given and replaced while the view lives; without one
// the proxy has no rows. The model names each severity's icon; the view's columns draw it.
#pragma once

#include "document/setup_checkmodel.h"

#include "model/kelm_modelproxy.h"

// The check model's columns, the severity's icon as the picture the grid draws before the
// severity's name.
class SetupCheckViewTraits : public SetupCheckModelTraits
{
public:
    SetupCheckViewTraits();
};

class SetupCheckModelProxy final : public kelm::ModelProxyTraits<SetupCheckModel, SetupCheckViewTraits>
{
public:
    SetupCheckModelProxy();
    ~SetupCheckModelProxy() override;
    SetupCheckModelProxy(const SetupCheckModelProxy&) = delete;
    SetupCheckModelProxy& operator=(const SetupCheckModelProxy&) = delete;
};
