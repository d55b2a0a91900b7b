// The predefined-channel check of a loaded setup: brings an old or imported setup up to the
// predefined channels of its display. On displays with an odometer the chain "Speed Input" ->
// "Odometer" -> "Distance Trip" is made or adopted (from the "ODOMETER km" and
// "Distance Trip km" channels of older setups), with the trip's reset events; user channels
// holding those names are renamed or removed. On logging displays the log status channels take
// their present sensor and names; on displays without text messages the text-message sensor
// and its channels go. Every change is its own undo step and is reported.
#pragma once

#include "document/setup_checkmodel.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <string>
#include <utility>

class SetupModel;

class SetupCheckPredefined final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckPredefined(SetupCheckModel& model);
    ~SetupCheckPredefined() override;

    void run() override;

    // The predefined channels found or made by the latest run.
    const kelm::RCPtr<SetupItem>& speedInput() const { return m_speedInput; }
    const kelm::RCPtr<SetupItem>& odometer() const { return m_odometer; }

private:
    void upgradeOdometerChannels();
    void upgradeSpeedInput();
    void upgradeOdometer();
    void upgradeDistanceTrip();
    void fixOdometerSensor(const kelm::RCPtr<SetupItem>& channel);
    void addTripResetEvents(const kelm::RCPtr<SetupItem>& trip);
    void upgradeLogStatus();
    void removeTextMessageSensor();

    kelm::RCPtr<SetupItem> findChannelItem(const char* name) const;
    // The item and whether it was made.
    std::pair<kelm::RCPtr<SetupItem>, bool> findOrCreateItem(std::uint16_t typeId, const char* name);
    std::pair<kelm::RCPtr<SetupItem>, bool> findOrCreateChannel(const char* name);
    void renameConflictingChannel(const kelm::RCPtr<SetupItem>& item);
    void removeConflictingChannel(const kelm::RCPtr<SetupItem>& item);
    void linkNewSensor(const kelm::RCPtr<SetupItem>& channel);
    void renameLogChannel(const wchar_t* from, const wchar_t* to, const kelm::String& notice);

    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
    kelm::RCPtr<SetupItem> m_speedInput;
    kelm::RCPtr<SetupItem> m_odometer;
};
