/*
 * Funnels the ways of obtaining a setup model through one helper, which constructs the model and
 * then runs init(). The arguments choose among the keyed constructors: path first, source model
 * first, or load mode first.
 */
#include "model/setup_setupfactory.h"

#include "system/kelm_path.h"

#include <memory>

// The one friend of SetupModel's construction key: builds, then initialises.
struct SetupModelFactory
{
    template <class... Args>
    static std::shared_ptr<SetupModel> make(Args&&... args)
    {
        auto model = std::make_shared<SetupModel>(SetupModel::Key(), std::forward<Args>(args)...);
        model->init();
        return model;
    }
};

std::shared_ptr<SetupModel> openSetupModel(const kelm::String& path)
{
    return SetupModelFactory::make(path, LoadMode::Opened);
}

std::shared_ptr<SetupModel> newSetupModel(std::uint16_t displayType)
{
    return SetupModelFactory::make(LoadMode::New, displayType);
}

std::shared_ptr<SetupModel> newClone(const SetupModel& source)
{
    // With LoadMode::Opened the copy passes through the compatibility step, font table removal and
    // gauge group repair of init(), just like a file opened for editing.
    return SetupModelFactory::make(source, LoadMode::Opened);
}

std::shared_ptr<SetupModel> openPreview(const kelm::String& path)
{
    return SetupModelFactory::make(path, LoadMode::Preview);
}

std::shared_ptr<SetupModel> newForImport(std::uint16_t displayType)
{
    return SetupModelFactory::make(LoadMode::Import, displayType);
}

kelm::String applicationName()
{
    return kelm::ApplicationName();
}

kelm::String applicationDisplayName()
{
    return kelm::String(L"KELM Screen Mill");
}

kelm::String applicationVersion()
{
    return kelm::String(SCREENMILL_VERSION_TEXT);
}
