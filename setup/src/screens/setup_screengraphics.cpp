/*
 * Installs the factory that gives setups their drawing back end, and finds that back end again
 * from a plain Setup reference.
 */
#include "screens/setup_screengraphics.h"

#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"

ScreenGraphicsWxGdi::ScreenGraphicsWxGdi(const Setup& setup) : m_fontManager(&setup, FontManagerWx::Mode::Screen)
{
}

std::unique_ptr<GaugeRenderer> ScreenGraphicsWxGdi::createRenderer()
{
    return std::make_unique<GaugeRenderer>(m_fontManager);
}

std::shared_ptr<ScreenGraphics> screenGraphicsOf(const Setup& setup)
{
    const auto* model = dynamic_cast<const SetupModel*>(&setup);
    if (model == nullptr)
        return nullptr;
    // A kelm::Exception from the model is answered like a missing back end, so callers have one
    // null case to test.
    try {
        return std::dynamic_pointer_cast<ScreenGraphics>(model->screenGraphics());
    } catch (const kelm::Exception&) {
        return nullptr;
    }
}

void installScreenGraphicsCompanion()
{
    setupCompanionFactories().screenGraphics = [](Setup& setup) -> std::shared_ptr<SetupScreenGraphics> {
        return std::make_shared<ScreenGraphicsWxGdi>(setup);
    };
}
