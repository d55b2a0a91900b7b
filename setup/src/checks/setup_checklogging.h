// The logging check of a loaded setup: a channel output that cannot be logged loses the log
// rate it carries, and the repair is reported.
#pragma once

#include "document/setup_checkmodel.h"

class Channel;
class SetupModel;

class SetupCheckLogging final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckLogging(SetupCheckModel& model);
    ~SetupCheckLogging() override;

    void run() override;
    void checkChannel(Channel& channel);

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};
