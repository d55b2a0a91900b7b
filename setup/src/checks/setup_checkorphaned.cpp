#include "checks/setup_checkorphaned.h"

#include "checks/setup_checkvalues.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <string>

bool isReferencedByChannel(SetupItem& source)
{
    if (!source.isAttached())
        return false;
    for (const kelm::RCPtr<SetupItem>& record : source.collectDependents()) {
        const kelm::RCPtr<SetupItem> holder = record->parentItem();
        if (holder && holder->typeId() == TID_OUTPUT)
            return true;
    }
    return false;
}

SetupCheckOrphaned::SetupCheckOrphaned(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckOrphaned: the check model has no setup model");
}

SetupCheckOrphaned::~SetupCheckOrphaned() = default;

void SetupCheckOrphaned::run()
{
    for (const kelm::RCPtr<SetupItem>& source : collectCanSources())
        checkSource(source);
}

std::vector<kelm::RCPtr<SetupItem>> SetupCheckOrphaned::collectCanSources()
{
    std::vector<kelm::RCPtr<SetupItem>> sources;
    const kelm::RCPtr<SetupItemImpl> root = m_setup->rootItem();
    if (!root)
        return sources;
    // Read only: a setup without ports or sources has nothing to collect, and the load writes
    // nothing for it. Every port is walked, however many the setup has.
    const kelm::RCPtr<SetupGroup> equipment = root->childGroup(EQUIP_EXTERNAL, false);
    const std::int32_t ports = equipment ? equipment->size() : 0;
    for (std::int32_t port = 0; port < ports; ++port) {
        const kelm::RCPtr<SetupItem> item = equipment->itemAt(port);
        const kelm::RCPtr<SetupGroup> group = item ? item->childGroup(TID_SOURCE, false) : nullptr;
        const std::int32_t count = group ? group->size() : 0;
        for (std::int32_t i = 0; i < count; ++i)
            if (kelm::RCPtr<SetupItem> source = group->itemAt(i))
                sources.push_back(std::move(source));
    }
    return sources;
}

void SetupCheckOrphaned::checkSource(const kelm::RCPtr<SetupItem>& source)
{
    if (!source->isAttached() || isReferencedByChannel(*source))
        return;
    std::string name;
    source->getUtf8(VID_NAME, name);
    m_checkModel->addWarning(kelm::translate(L"Unreferenced CAN source '%0' removed").arg(kelm::String::fromUtf8(name)),
                             checkvalues::at(source), 1);
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    source->removeFromParent();
    scope.end();
}
