// The CAN receive side of a setup: each CAN source's multiplex position completed from its
// multiplexor, its identifier held to the ranges the display allows (one display type admits
// only its regulated ranges; the others reserve identifiers for themselves), and each CAN
// port's data bit rate held at or above its bit rate on displays with a separate data phase.
#pragma once

#include "document/setup_checkmodel.h"

class CanSetupSignal;
class SetupModel;

class SetupCheckCan final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckCan(SetupCheckModel& model);
    ~SetupCheckCan() override;

    void run() override;
    void checkCanSource(CanSetupSignal& source);
    void checkPort(int port);

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};
