// The events check: on every page of the screen, the standard button events of the display
// type that fixes them, and the keypad events of user keys that nothing can raise, which go.
#pragma once

#include "document/setup_checkmodel.h"

#include <cstdint>

class SetupModel;

class SetupCheckEvents final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckEvents(SetupCheckModel& model);
    ~SetupCheckEvents() override;

    void run() override;
    void checkPage(std::uint16_t number, const kelm::RCPtr<SetupItem>& page);

private:
    void fixButtonEvents(std::uint16_t number, const kelm::RCPtr<SetupItem>& page);
    void removeInvalidTriggers(std::uint16_t number, const kelm::RCPtr<SetupItem>& page);

    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
};

// The name a message gives a screen: its own name where it has one, else "Screen <number>".
kelm::String checkScreenName(const Setup& setup, std::uint16_t number);
