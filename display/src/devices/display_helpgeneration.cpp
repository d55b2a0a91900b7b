#include "devices/display_helpgeneration.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace Display {

namespace {

std::atomic<bool> g_helpGeneration{false};

struct ModelSource
{
    std::mutex mutex;
    std::function<DriverInfoPtr()> source;
};

ModelSource& modelSource()
{
    static ModelSource state;
    return state;
}

} // namespace

void setHelpGenerationMode(bool on)
{
    g_helpGeneration = on;
}

bool helpGenerationMode()
{
    return g_helpGeneration;
}

void setFakeDisplayModelSource(std::function<DriverInfoPtr()> source)
{
    ModelSource& state = modelSource();
    const std::lock_guard lock(state.mutex);
    state.source = std::move(source);
}

DriverInfoPtr fakeDisplayModel()
{
    std::function<DriverInfoPtr()> source;
    {
        ModelSource& state = modelSource();
        const std::lock_guard lock(state.mutex);
        source = state.source;
    }
    if (source)
        return source();
    return std::make_shared<const NoDriverInfo>();
}

} // namespace Display
