// The legacy check of a loaded setup, for what older versions wrote: every CAN raw source
// feeds exactly one channel (one that no channel reads gets an output; one that several read
// directly gets a raw output between it and them), and every maths channel's sensor carries
// its formula as maths-language source beside the equation text log analysis reads.
#pragma once

#include "document/setup_checkmodel.h"

class Channel;
class SetupChannel;
class SetupModel;

class SetupCheckLegacy final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckLegacy(SetupCheckModel& model);
    ~SetupCheckLegacy() override;

    void run() override;
    void chainRawSources();
    void chainRawSource(SetupChannel& source);
    void updateMathOutputs();
    void updateMathOutput(SetupChannel& channel);

private:
    // The name itself when no output has it; else with the suffix; else numbered from the
    // name with the suffix and ".".
    kelm::String freeName(const kelm::String& name, const wchar_t* suffix) const;

    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};
