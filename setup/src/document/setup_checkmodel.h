// The setup checks as the setup model calls them. The checks themselves, their views and
// fixes belong to the setup check subsystem, which derives the real model from this one; a
// setup without it gets the passive model, which keeps the information messages it is given
// and runs nothing.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <vector>

class SetupCheckModel
{
public:
    SetupCheckModel(const SetupCheckModel&) = delete;
    SetupCheckModel& operator=(const SetupCheckModel&) = delete;
    virtual ~SetupCheckModel() = default;

    // Whether checks run at all; the XML import switches them off while it fills a setup.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // One information message about an item, shown with the check results.
    virtual void addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item) = 0;
    // A check message located at an item, with severity 1 (error), 2 (warning) or 3 (info). A
    // sticky message stays after the check that posted it runs again; information always does.
    virtual void addError(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false) = 0;
    virtual void addWarning(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false) = 0;
    virtual void addInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item) = 0;
    virtual void runReferencesCheck() = 0;
    // References, events, monitor, units, logic, CAN and CAN transmit.
    virtual void runChecks() = 0;
    virtual void runGaugesCheck() = 0;
    // Legacy, predefined and logging: the checks of a freshly opened setup.
    virtual void runLoadChecks() = 0;
    virtual void runOrphanedCheck() = 0;
    // The legacy check alone, as the XML import runs it before the orphaned check.
    virtual void runLegacyCheck() {}

protected:
    SetupCheckModel() = default;
};

class PassiveSetupCheckModel final : public SetupCheckModel
{
public:
    struct Info
    {
        kelm::String text;
        kelm::RCPtr<SetupItem> item;
    };
    static constexpr int Error = 1;
    static constexpr int Warning = 2;
    static constexpr int Information = 3;
    struct Message
    {
        int severity = Information;
        kelm::String text;
        kelm::RCPtr<SetupItem> item;
        bool sticky = true;
    };

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    void addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item) override;
    void addError(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false) override;
    void addWarning(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false) override;
    void addInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item) override;
    void runReferencesCheck() override {}
    void runChecks() override {}
    void runGaugesCheck() override {}
    void runLoadChecks() override {}
    void runOrphanedCheck() override {}
    void runLegacyCheck() override {}

    const std::vector<Info>& infos() const { return m_infos; }
    // What addError, addWarning and addInfo posted, in order.
    const std::vector<Message>& messages() const { return m_messages; }

private:
    bool m_enabled = true;
    std::vector<Info> m_infos;
    std::vector<Message> m_messages;
};
