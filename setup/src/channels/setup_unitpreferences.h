// Unit preferences of a setup: per quantity, the unit in which values are to be shown. They
// travel inside the setup document: the root item's group TID_UNIT_PREFERENCES holds one item
// per quantity, its VID_UNITS the unit's text form ("speed:kph"), and the root's one-byte
// VID_AUTO says whether the setup applies them to its channels by itself.
//
// The objects follow their items: an undo or redo that rewrites a preference is read back,
// and the list model announces a reset when the setup's update bracket ends. GUI thread only.
#pragma once

#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <functional>
#include <memory>
#include <span>

class Setup;

// What the preferences need of their setup: the setup itself, its unit system (for the names
// of quantities and units) and what the setup runs after a preference changed (it applies
// the preferences to the channels when auto-apply is on). Shared by the model and its rows.
struct UnitPreferencesContext
{
    Setup* setup = nullptr;
    std::shared_ptr<const kelm::units::UnitSystem> unitSystem;
    std::function<void()> applyIfNeeded;
};

class UnitPreference : public SetupNodeListener
{
public:
    // Reads the units from the item and follows it.
    UnitPreference(std::shared_ptr<const UnitPreferencesContext> context, kelm::RCPtr<SetupItem> item);
    UnitPreference(const UnitPreference&) = delete;
    UnitPreference& operator=(const UnitPreference&) = delete;
    ~UnitPreference() override;

    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    const kelm::units::UnitID& units() const { return m_units; }

    // Another unit of the same quantity, as one undo step "Change unit preference: <unit>";
    // then the setup applies its preferences if it does so by itself. An empty UnitID changes
    // nothing; another quantity throws kelm::InternalException before anything is written.
    void setUnits(const kelm::units::UnitID& units);

    // The quantity's label (its id when the label is empty), or the stored quantity text
    // when the unit system does not know it.
    kelm::String quantityText() const;
    // The unit's name within its quantity, or the stored unit text when unknown.
    kelm::String unitText() const;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void readUnits();

    std::shared_ptr<const UnitPreferencesContext> m_context;
    kelm::RCPtr<SetupItem> m_item;
    kelm::units::UnitID m_units;
};

using UnitPreferencePtr = std::shared_ptr<UnitPreference>;

// "Quantity" and "Unit", read-only here (the unit picker belongs to the dialog).
class UnitPreferenceTraits : public kelm::ModelTraits<UnitPreferencePtr>
{
public:
    static constexpr int quantityColumn = 0;
    static constexpr int unitColumn = 1;

    UnitPreferenceTraits();
    kelm::String getDisplayText(const UnitPreferencePtr& row, int column) const override;
};

class UnitPreferencesModel : public kelm::DequeModel<UnitPreferencePtr, UnitPreferenceTraits>,
                             public SetupNodeListener,
                             public SetupUpdateListener
{
public:
    // One row per item of the root's preferences group, in group order; listens to the root
    // item and to the setup's update brackets.
    UnitPreferencesModel(std::shared_ptr<const UnitPreferencesContext> context, kelm::RCPtr<SetupItem> root);
    UnitPreferencesModel(const UnitPreferencesModel&) = delete;
    UnitPreferencesModel& operator=(const UnitPreferencesModel&) = delete;
    ~UnitPreferencesModel() override;

    // The first preference of the quantity (exact text); null when there is none.
    UnitPreference* findPreference(const kelm::units::UnitID& units) const;
    // The quantity's preference takes the unit; a quantity without one gets a new row.
    void setPreference(const kelm::String& text);
    void addPreferenceIfMissing(const kelm::String& text);
    // A new item in the preferences group holding the text form, and its row.
    void appendPreference(const kelm::units::UnitID& units);
    // The preferred unit of the quantity; the unit itself when the quantity has none.
    kelm::units::UnitID preferredUnit(const kelm::units::UnitID& units) const;

    // The setup closes: the model stops listening to it and drops its rows. A view may still
    // hold the model after that.
    void detach();

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

private:
    kelm::RCPtr<SetupGroup> preferencesGroup() const;
    // Rows in group order again: rows of items still in the group stay (pointers handed out
    // remain valid), items without a row get one, rows of items that left are dropped.
    void syncRows();

    std::shared_ptr<const UnitPreferencesContext> m_context;
    kelm::RCPtr<SetupItem> m_root;
    bool m_resetPending = false;
    bool m_attached = true;
};

class UnitPreferences
{
public:
    static constexpr const wchar_t* PresetSI[] = {L"afr:LA",       L"temperature:C", L"speed:kph",
                                                  L"distance:km",  L"pressure:kPa",  L"pressure_gauge:kPa(g)"};
    static constexpr const wchar_t* PresetUS[] = {L"afr:LA",       L"temperature:F", L"speed:mph",
                                                  L"distance:mi",  L"pressure:psi",  L"pressure_gauge:psi(g)"};

    // Loads the preferences and adds the SI entry of every quantity missing. A setup that had
    // none gets the SI set with auto-apply off (recorded like any edit).
    UnitPreferences(Setup& setup, std::shared_ptr<const kelm::units::UnitSystem> unitSystem,
                    std::function<void()> applyIfNeeded = {});
    UnitPreferences(const UnitPreferences&) = delete;
    UnitPreferences& operator=(const UnitPreferences&) = delete;
    ~UnitPreferences() = default;

    const kelm::RCPtr<UnitPreferencesModel>& model() const { return m_model; }

    // The setup closes; a dialog may still hold the preferences. From then on they are empty,
    // auto-apply reads false and edits do nothing.
    void release();

    // The root's VID_AUTO is 1; false when it cannot be read.
    bool autoApply() const;
    // One undo step "Auto-apply unit preferences: true|false".
    void setAutoApply(bool on);
    // Each preset is one undo step "Set units preset (SI)" / "Set units preset (US)".
    void setPresetSI();
    void setPresetUS();

    // Emitted whenever the model resets.
    kelm::Signal<> changed;

private:
    void applyPreset(const kelm::String& name, std::span<const wchar_t* const> entries);

    Setup* m_setup;
    kelm::RCPtr<UnitPreferencesModel> m_model;
};

// The preferences a setup makes while it initialises: a new setup switches auto-apply on
// (one recorded write of VID_AUTO = 1); an opened one keeps its flag, off when it had no
// preferences before.
std::shared_ptr<UnitPreferences> createUnitPreferences(Setup& setup, bool isNew,
                                                       std::shared_ptr<const kelm::units::UnitSystem> unitSystem,
                                                       std::function<void()> applyIfNeeded = {});
