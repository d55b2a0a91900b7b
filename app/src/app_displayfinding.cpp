#include "app_displayfinding.h"

#include "frame/mainframe_appmainframe.h"

#include "devices/display_driverenumerator.h"
#include "devices/display_helpgeneration.h"

#include "document/setup_setup.h"

#include <memory>
#include <mutex>
#include <utility>

namespace app {

namespace {

// The model of the frame's setup: written on the GUI thread, read on the service thread.
struct CurrentModel
{
    std::mutex mutex;
    Display::DriverInfoPtr model;
};

CurrentModel& currentModel()
{
    static CurrentModel state;
    return state;
}

void keep(Display::DriverInfoPtr model)
{
    CurrentModel& state = currentModel();
    const std::lock_guard lock(state.mutex);
    state.model = std::move(model);
}

} // namespace

Display::DriverInfoPtr fakeDisplayModelFor(const Setup* setup)
{
    if (setup != nullptr)
        return Display::DriverInfo::findByDisplayType(setup->displayDefinition().displayTypeId);
    const std::uint16_t vendor =
        DefaultDisplayProductId == 0x6119 ? Display::legacyUsbVendorId : Display::makerUsbVendorId;
    return Display::DriverInfo::findByUsbId(vendor, DefaultDisplayProductId);
}

void startDisplayFinding(bool helpGeneration)
{
    Display::setHelpGenerationMode(helpGeneration);
    Display::setDriverEnumerator(std::make_shared<Display::DefaultDriverEnumerator>());
    keep(fakeDisplayModelFor(nullptr));
    Display::setFakeDisplayModelSource([] {
        CurrentModel& state = currentModel();
        const std::lock_guard lock(state.mutex);
        return state.model;
    });
}

void connectDisplayFinding(AppMainFrame& frame)
{
    keep(fakeDisplayModelFor(frame.currentSetup().get()));
    // The signal is the frame's: the slot goes with it.
    frame.setupChanged.connect([](std::shared_ptr<Setup> setup) { keep(fakeDisplayModelFor(setup.get())); });
}

} // namespace app
