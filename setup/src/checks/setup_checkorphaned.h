// The orphaned-source check of a loaded setup: a CAN source of any CAN port that no channel
// reads (only other sources, or nothing) is removed, and the removal reported.
#pragma once

#include "document/setup_checkmodel.h"

#include <vector>

class SetupModel;

class SetupCheckOrphaned final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckOrphaned(SetupCheckModel& model);
    ~SetupCheckOrphaned() override;

    void run() override;
    // The sources of every external equipment item of the root (every CAN port), in order.
    std::vector<kelm::RCPtr<SetupItem>> collectCanSources();
    void checkSource(const kelm::RCPtr<SetupItem>& source);

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};

// Whether an item that refers to the source sits in a channel output.
bool isReferencedByChannel(SetupItem& source);
