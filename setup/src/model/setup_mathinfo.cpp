/*
 * Fills one MathInfo in the constructor and hands out that same object on later requests. Units,
 * constants and functions are set unconditionally; the channel list follows from the unified
 * channel model and stays empty when the setup or that model is gone.
 */
#include "model/setup_mathinfo.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupmodel.h"

#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_formulareader.h"
#include "logdata/vlx_logdatachannelinfo.h"

#include "units/kelm_unitsystem.h"

SetupMathInfo::SetupMathInfo(const std::weak_ptr<SetupModel>& setup)
    : m_setup(setup), m_info(kelm::makeRC<vlx::MathInfo>())
{
    std::shared_ptr<kelm::units::UnitSystem> units = kelm::units::makeUnitSystem();
    // This pointer addresses the units inside the system but shares ownership of the whole system,
    // which therefore lives as long as the pointer does.
    m_info->setUnits(std::shared_ptr<const kelm::units::UnitsModel>(units, &units->units()));
    m_info->setConstants(vlx::ObsidiaMath::builtinConstantList());
    m_info->setFunctions(vlx::mathFunctionList());

    std::vector<std::shared_ptr<vlx::LogChannelInfo>> channels;
    const std::shared_ptr<SetupModel> owner = m_setup.lock();
    UnifiedChannelModel* model = owner ? owner->unifiedChannelModel() : nullptr;
    if (model) {
        channels.reserve(model->rows().size());
        for (const std::unique_ptr<UnifiedChannel>& channel : model->rows()) {
            auto entry = std::make_shared<vlx::LogChannelInfo>();
            entry->name = channel->name();
            entry->units = channel->effectiveUnits();
            channels.push_back(std::move(entry));
        }
    }
    m_info->setChannels(std::move(channels));
}
