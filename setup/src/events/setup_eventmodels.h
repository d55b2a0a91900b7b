// The item models of the events tab: the effects a setup offers, the effects of one action on
// one page with add, remove and move, and the actions of the display and of the setup's
// alarm and on-change channels, marked with "events.png" where they have effects on the
// selected page. The models follow the setup's channel lists, its screens and the page's
// keypad events, and know no windows. GUI thread.
#pragma once

#include "document/setup_nodeevent.h"
#include "events/setup_eventeffects.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChannelFilterModel;
class Setup;
class SetupGroup;
class SetupItem;

// A one-column list of effect rows, shown through their display texts.
class EventEffectBaseModel : public kelm::Model
{
public:
    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    const std::vector<EffectRow>& rows() const { return m_rows; }

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;

protected:
    EventEffectBaseModel() = default;

    std::shared_ptr<Setup> m_setup;
    // Mutable: showing a row caches its text in it.
    mutable std::vector<EffectRow> m_rows;
};

// The effects the setup offers, rebuilt when its event-target channels change; the "Open
// screen" texts follow the screens' titles through a reset.
class EventEffectModel final : public EventEffectBaseModel
{
public:
    EventEffectModel();
    ~EventEffectModel() override;
    EventEffectModel(const EventEffectModel&) = delete;
    EventEffectModel& operator=(const EventEffectModel&) = delete;

    void setSetup(std::shared_ptr<Setup> setup);
    void rebuild();

private:
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_targets;
    kelm::SignalConnection m_targetsConnection;
    kelm::SignalConnection m_screenConnection;
};

// The effects of the selected action on the selected page, in priority order. It takes its
// setup from the offered model at every reset of that one.
class EventEffectSelectedModel final : public EventEffectBaseModel, public SetupNodeListener
{
public:
    explicit EventEffectSelectedModel(EventEffectModel& offered);
    ~EventEffectSelectedModel() override;
    EventEffectSelectedModel(const EventEffectSelectedModel&) = delete;
    EventEffectSelectedModel& operator=(const EventEffectSelectedModel&) = delete;

    int page() const { return m_page; }
    const EventAction& action() const { return m_action; }

    // -1 for none; a number beyond 16 bits raises narrow_cast_error at the rebuild.
    void setScreen(int page);
    void setAction(const EventAction& action);
    // The adding rule of the effects (addEffect); a reset when one was added.
    void addEffect(const EffectRow& row);
    void rebuild();

    // Remove the rows' effects from the page, the highest row first, without renumbering the
    // others; false, as the rows come back through the rebuild.
    bool removeRow(int row) override;
    bool removeRows(const kelm::ModelSelection& selection) override;
    // Moves the whole selection one place up (negative step) or down, or not at all; true
    // when it moved, the list then renumbered.
    bool moveRows(const kelm::ModelSelection& selection, int step) override;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void onOfferedReset();
    void listenToPage();
    void stopListening();
    // Deletes the row's effect; true when there was one.
    bool removeEffectOfRow(int row);

    EventEffectModel& m_offered;
    int m_page = -1;
    EventAction m_action;
    std::vector<EffectRow> m_scratch;
    kelm::RCPtr<SetupItem> m_pageItem;
    kelm::SignalConnection m_offeredConnection;
};

// The button actions of the display, then the setup's alarm and on-change channels.
class EventActionModel final : public kelm::Model, public SetupNodeListener
{
public:
    static constexpr std::uint16_t NoPage = 0xFFFF;
    static constexpr const char* EffectsIcon = "events.png";

    EventActionModel();
    ~EventActionModel() override;
    EventActionModel(const EventActionModel&) = delete;
    EventActionModel& operator=(const EventActionModel&) = delete;

    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    std::uint16_t page() const { return m_page; }

    void setSetup(std::shared_ptr<Setup> setup);
    void setScreen(std::uint16_t page);
    // A copy of the row's action; the empty action outside the rows.
    EventAction actionAt(int row) const;
    // A keypad event of the selected page belongs to the row's action.
    bool hasEffects(int row) const;

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    // Role 10 (image): the icon "events.png" for an action with effects on the selected page,
    // else the empty icon.
    kelm::Variant data(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void listenToPage();
    void stopListening();

    std::shared_ptr<Setup> m_setup;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_channels;
    std::vector<EventAction> m_buttons;
    std::uint16_t m_page = NoPage;
    kelm::Variant m_emptyIcon;
    kelm::RCPtr<SetupGroup> m_events;
    kelm::SignalConnection m_channelsConnection;
};
