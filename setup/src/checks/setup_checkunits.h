// The units check: a channel whose display units are of another quantity than its sensor's
// output units, or that converts units its sensor does not give, and the speed inputs of the
// odometer and the lap timing that are not speeds. It only reports; what it finds goes once
// the units agree.
#pragma once

#include "document/setup_checkmodel.h"

class Channel;
class SetupModel;

class SetupCheckUnits final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckUnits(SetupCheckModel& model);
    ~SetupCheckUnits() override;

    void run() override;
    void checkDisplayUnits(Channel& channel);
    void checkSpeedInputs();

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};
