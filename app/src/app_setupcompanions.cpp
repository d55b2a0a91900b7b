#include "app_setupcompanions.h"

#include "app_failure.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "checks/setup_setupchecks.h"
#include "document/setup_companions.h"
#include "document/setup_fatalerror.h"
#include "document/setup_modelicons.h"
#include "document/setup_tempfolder.h"
#include "files/setup_save.h"
#include "gauges/setup_formattext.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_tagdefinitions.h"
#include "logdata/vlx_samplecachestore.h"

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <memory>
#include <optional>
#include <string>

namespace app {

void installSetupCompanions()
{
    installUnifiedChannelModelCompanion();
    installLedSetupCompanion();
    installGraphicModelCompanions();
    installScreenCompanion();
    installScreenGraphicsCompanion();
    installSetupCheckCompanion();
    installSetupBackupWriter();
    // Made when the setup first asks; a broken tags file fails the setup's opening.
    setupCompanionFactories().tagDefinitions = [](Setup& setup) { return std::make_unique<TagDefinitionsModel>(setup); };
    ChannelFilterModel::setSystemColourLookup([](int index) -> std::optional<kelm::ModelColour> {
        const wxColour colour = kelm::gui::wx::systemColour(index);
        return kelm::ModelColour{colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
    });
    setNamedIconLookup([](const std::string& name) {
        return kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name));
    });
    setSetupErrorMessage([](const kelm::String& text) { showFailure(text); });
    vlx::setTempFileNamer(makeTempFileName);
    // Simulated text messages show their values in the setup's own number formats.
    ValueFormat::installSimulatedValueFormatter();
}

} // namespace app
