#include "document/setup_checkmodel.h"

void PassiveSetupCheckModel::addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item)
{
    m_infos.push_back({text, item});
}
