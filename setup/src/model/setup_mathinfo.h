// SetupMathInfo: what the maths editor of a calculated channel checks and completes against in
// the designer: the open setup's channels with their units, the built-in constants and
// functions, and a units system. A snapshot taken when the provider is made: later changes to
// the channels reach the editor through a new provider, so the change signal never fires.
#pragma once

#include "maths/language/vlx_mathinfo.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <memory>
#include <vector>

class SetupModel;

class SetupMathInfo final : public vlx::MathInfoProvider
{
public:
    // A setup already gone gives the constants and functions without any channel.
    explicit SetupMathInfo(const std::weak_ptr<SetupModel>& setup);

    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return m_info; }
    // No log file stands behind a setup's channels.
    void collectLogFiles(std::vector<vlx::LogFile*>& files) override { static_cast<void>(files); }
    kelm::Signal<>& mathInfoChanged() override { return m_changed; }

private:
    std::weak_ptr<SetupModel> m_setup;
    kelm::RCPtr<vlx::MathInfo> m_info;
    kelm::Signal<> m_changed;
};
