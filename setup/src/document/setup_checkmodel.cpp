#include "document/setup_checkmodel.h"

void PassiveSetupCheckModel::addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item)
{
    m_infos.push_back({text, item});
}

void PassiveSetupCheckModel::addError(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky)
{
    m_messages.push_back({Error, text, item, sticky});
}

void PassiveSetupCheckModel::addWarning(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky)
{
    m_messages.push_back({Warning, text, item, sticky});
}

void PassiveSetupCheckModel::addInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item)
{
    m_messages.push_back({Information, text, item, true});
}
