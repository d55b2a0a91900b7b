// A gauge leaves its channels with the channel manager, so the ones nobody else uses go too.
#include "channels/vzve9_gauge.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"

namespace vzve9 {

Gauge::~Gauge()
{
    OutputMgr* manager = firmwareOutputMgr();
    for (std::size_t i = m_inputs.size(); i-- > 0;) {
        if (manager)
            manager->releaseGaugeChannel(this, m_inputs[i]);
    }
}

}   // namespace vzve9
