// The CAN transmit side of a setup: each signal of each transmit message gets the data
// format, position, multiplier and offset it lacks, and is reported when it lies beyond the
// message length or has no input channel. The repairs of one run are one undo step.
#pragma once

#include "document/setup_checkmodel.h"

class SetupModel;

class SetupCheckCanTransmit final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckCanTransmit(SetupCheckModel& model);
    ~SetupCheckCanTransmit() override;

    void run() override;
    void checkMessage(const kelm::RCPtr<SetupItem>& message);
    void checkSignal(const kelm::RCPtr<SetupItem>& message, const kelm::RCPtr<SetupItem>& signal);

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};
