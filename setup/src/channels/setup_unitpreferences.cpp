/*
 * Mirrors the unit preferences stored in a group under the setup's root item as model rows, looked
 * up by quantity. An edit writes the item's text inside an undo scope, and the row also re-reads
 * its item when the item reports a change. Changes to the group only mark the model; the rows are
 * matched to the group again when the setup's update ends. Once detached from the setup, the model
 * is empty and takes no new preferences.
 */
#include "channels/setup_unitpreferences.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using kelm::units::UnitID;

namespace {

// Null when either the quantity or the unit within it is unknown, so callers need a fallback.
const kelm::units::Unit* findUnitOf(const kelm::units::UnitSystem& system, const UnitID& units)
{
    const kelm::units::UnitQuantity* quantity = system.quantity(units.quantity);
    return quantity ? quantity->findUnit(units.unit) : nullptr;
}

// The unit's name as the unit system spells it; the stored text when it does not know it.
kelm::String unitName(const UnitPreferencesContext& context, const UnitID& units, const kelm::String& fallback)
{
    const kelm::units::Unit* unit = context.unitSystem ? findUnitOf(*context.unitSystem, units) : nullptr;
    return unit && !unit->name.empty() ? unit->name : fallback;
}

} // namespace

// ---- UnitPreference ----

UnitPreference::UnitPreference(std::shared_ptr<const UnitPreferencesContext> context, kelm::RCPtr<SetupItem> item)
    : m_context(std::move(context)), m_item(std::move(item))
{
    readUnits();
    // The item now holds a pointer to this row, which the destructor must take back.
    m_item->addListener(this);
}

UnitPreference::~UnitPreference()
{
    m_item->removeListener(this);
}

void UnitPreference::readUnits()
{
    m_units = UnitID(m_item->getString(VID_UNITS));
}

void UnitPreference::setUnits(const UnitID& units)
{
    if (units.isEmpty())
        return;
    // The quantity is what findPreference matches rows by, so an edit may change only the unit.
    // The throw comes before the undo scope opens, with nothing written yet.
    if (units.quantity != m_units.quantity)
        throw kelm::InternalException(L"UnitPreference::setUnits: incorrect quantity");
    const kelm::String text = units.toString();
    kelm::SetupUndoScope scope(*m_context->setup,
                               kelm::translate(L"Change unit preference: %0").arg(unitName(*m_context, units, text)));
    m_item->setString(VID_UNITS, text);
    // Set directly, so that applyIfNeeded below sees the new unit without relying on the item's
    // event.
    m_units = units;
    if (m_context->applyIfNeeded)
        m_context->applyIfNeeded();
    scope.end();
}

kelm::String UnitPreference::quantityText() const
{
    const kelm::units::UnitQuantity* quantity =
        m_context->unitSystem ? m_context->unitSystem->quantity(m_units.quantity) : nullptr;
    return quantity ? quantity->displayName() : m_units.quantity;
}

kelm::String UnitPreference::unitText() const
{
    // Falls back to the unit part alone, while the undo label in setUnits falls back to the whole
    // stored text.
    return unitName(*m_context, m_units, m_units.unit);
}

void UnitPreference::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Writes to the item that bypass setUnits reach m_units through here.
    if (event.node().get() == m_item.get() && event.has(NODE_ITEM | NODE_VALUE_CHANGED))
        readUnits();
}

// ---- UnitPreferenceTraits ----

UnitPreferenceTraits::UnitPreferenceTraits()
{
    addColumn(kelm::translate(L"Quantity")).displayText = [](const UnitPreferencePtr& row) {
        return row->quantityText();
    };
    addColumn(kelm::translate(L"Unit")).displayText = [](const UnitPreferencePtr& row) { return row->unitText(); };
}

// Every column other than quantityColumn gives the unit text, so a further column needs its own
// case.
kelm::String UnitPreferenceTraits::getDisplayText(const UnitPreferencePtr& row, int column) const
{
    return column == quantityColumn ? row->quantityText() : row->unitText();
}

// ---- UnitPreferencesModel ----

UnitPreferencesModel::UnitPreferencesModel(std::shared_ptr<const UnitPreferencesContext> context,
                                           kelm::RCPtr<SetupItem> root)
    : m_context(std::move(context)), m_root(std::move(root))
{
    // Two registrations work together: the root's node events mark a pending reset, and the
    // setup's update end carries it out.
    m_root->addListener(this);
    m_context->setup->addUpdateListener(this);
    kelm::RCPtr<SetupGroup> group = preferencesGroup();
    for (std::int32_t i = 0; group && i < group->size(); ++i)
        rows().push_back(std::make_shared<UnitPreference>(m_context, group->itemAt(i)));
}

UnitPreferencesModel::~UnitPreferencesModel()
{
    detach();
}

void UnitPreferencesModel::detach()
{
    // Both release and the destructor come here. The first call alone touches the setup, so a
    // model that was detached earlier can be destroyed after the setup is gone.
    if (!std::exchange(m_attached, false))
        return;
    m_context->setup->removeUpdateListener(this);
    m_root->removeListener(this);
    rows().clear();
    m_resetPending = false;
}

kelm::RCPtr<SetupGroup> UnitPreferencesModel::preferencesGroup() const
{
    return m_root->childGroup(TID_UNIT_PREFERENCES, true);
}

UnitPreference* UnitPreferencesModel::findPreference(const UnitID& units) const
{
    // Only the quantity is compared: asked for a length in inches, a length preference in
    // millimetres matches. With duplicates the first row wins.
    const auto found = std::find_if(rows().begin(), rows().end(), [&units](const UnitPreferencePtr& preference) {
        return preference->units().quantity == units.quantity;
    });
    return found != rows().end() ? found->get() : nullptr;
}

void UnitPreferencesModel::setPreference(const kelm::String& text)
{
    const UnitID units(text);
    if (UnitPreference* preference = findPreference(units))
        preference->setUnits(units);
    else
        addPreferenceIfMissing(text);
}

// An existing preference keeps its unit, which lets the UnitPreferences constructor run the SI
// entries over a loaded setup without overwriting choices.
void UnitPreferencesModel::addPreferenceIfMissing(const kelm::String& text)
{
    const UnitID units(text);
    if (!findPreference(units))
        appendPreference(units);
}

void UnitPreferencesModel::appendPreference(const UnitID& units)
{
    if (!m_attached)
        return;
    kelm::RCPtr<SetupGroup> group = preferencesGroup();
    kelm::RCPtr<SetupItem> item = group ? group->insertAt(-1) : nullptr;
    if (!item)
        return;
    // Written before the row is made, because the row's constructor reads its units from the item.
    item->setString(VID_UNITS, units.toString());
    rows().push_back(std::make_shared<UnitPreference>(m_context, item));
    const int row = rowCount() - 1;
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    notifyReset();
}

UnitID UnitPreferencesModel::preferredUnit(const UnitID& units) const
{
    const UnitPreference* preference = findPreference(units);
    return preference ? preference->units() : units;
}

void UnitPreferencesModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // The root hears the whole setup; only the preferences group and its items concern the
    // rows.
    if (event.groupTypeId() != TID_UNIT_PREFERENCES)
        return;
    // An event may name an item or just a group. Comparing the group's parent with the root leaves
    // out groups of the same type elsewhere in the setup.
    const kelm::RCPtr<SetupItem> item = event.item();
    const kelm::RCPtr<SetupGroup> group = item ? item->parentGroup() : event.group();
    if (group && group->parentItem() == m_root)
        m_resetPending = true;
}

void UnitPreferencesModel::onSetupUpdateEnd(bool /*changed*/)
{
    // The flag is cleared first, so an update that ends inside a reset handler does not repeat the
    // work unless it marked the rows again.
    if (!std::exchange(m_resetPending, false))
        return;
    syncRows();
    notifyReset();
}

// Rebuilds the rows in group order, reusing the row of each item that already has one. With rows
// A, B, C and a group now holding C, A, D, the result is the old rows C and A and a new row for D;
// B is dropped.
void UnitPreferencesModel::syncRows()
{
    kelm::RCPtr<SetupGroup> group = preferencesGroup();
    Rows synced;
    for (std::int32_t i = 0; group && i < group->size(); ++i) {
        kelm::RCPtr<SetupItem> item = group->itemAt(i);
        const auto present = std::find_if(rows().begin(), rows().end(), [&item](const UnitPreferencePtr& row) {
            return row->item() == item;
        });
        synced.push_back(present != rows().end() ? *present : std::make_shared<UnitPreference>(m_context, item));
    }
    rows().swap(synced);
}

// ---- UnitPreferences ----

UnitPreferences::UnitPreferences(Setup& setup, std::shared_ptr<const kelm::units::UnitSystem> unitSystem,
                                 std::function<void()> applyIfNeeded)
    : m_setup(&setup)
{
    auto context = std::make_shared<UnitPreferencesContext>();
    context->setup = &setup;
    context->unitSystem = std::move(unitSystem);
    context->applyIfNeeded = std::move(applyIfNeeded);
    kelm::RCPtr<SetupItem> root = setup.rootItem();
    const kelm::RCPtr<SetupGroup> group = setup.rootChildGroup(TID_UNIT_PREFERENCES);
    // Must be taken before the model is filled below, since the SI entries would make the group
    // non-empty.
    const bool wasEmpty = !group || group->size() == 0;
    m_model = kelm::makeRC<UnitPreferencesModel>(std::move(context), std::move(root));
    for (const wchar_t* entry : PresetSI)
        m_model->addPreferenceIfMissing(entry);
    if (wasEmpty)
        setAutoApply(false);
    // Connected last, so structure signals from the filling above do not reach listeners of
    // changed.
    m_model->structureChanged.forwardTo(changed);
}

void UnitPreferences::release()
{
    if (!m_setup)
        return;
    // Detaching needs the setup and so comes before the pointer is cleared. The reset comes last,
    // when listeners find no rows and autoApply gives false.
    m_model->detach();
    m_setup = nullptr;
    m_model->notifyReset();
}

bool UnitPreferences::autoApply() const
{
    std::uint8_t flag = 0;
    // A missing value or any byte other than 1 reads as off.
    return m_setup && m_setup->rootItem()->getValue(VID_AUTO, &flag, sizeof flag) && flag == 1;
}

void UnitPreferences::setAutoApply(bool on)
{
    if (!m_setup)
        return;
    kelm::SetupUndoScope scope(*m_setup,
                               kelm::translate(L"Auto-apply unit preferences: %0").arg(on ? L"true" : L"false"));
    const std::uint8_t flag = on ? 1 : 0;
    m_setup->rootItem()->setValue(VID_AUTO, &flag, sizeof flag);
    scope.end();
}

void UnitPreferences::setPresetSI()
{
    applyPreset(kelm::translate(L"Set units preset (SI)"), PresetSI);
}

void UnitPreferences::setPresetUS()
{
    applyPreset(kelm::translate(L"Set units preset (US)"), PresetUS);
}

void UnitPreferences::applyPreset(const kelm::String& name, std::span<const wchar_t* const> entries)
{
    if (!m_setup)
        return;
    // This scope spans all entries, while setUnits opens its own inside it for each quantity that
    // already has a row. applyIfNeeded runs for each of those too, but not for entries that are
    // appended.
    kelm::SetupUndoScope scope(*m_setup, name);
    for (const wchar_t* entry : entries)
        m_model->setPreference(entry);
    scope.end();
}

std::shared_ptr<UnitPreferences> createUnitPreferences(Setup& setup, bool isNew,
                                                       std::shared_ptr<const kelm::units::UnitSystem> unitSystem,
                                                       std::function<void()> applyIfNeeded)
{
    auto preferences = std::make_shared<UnitPreferences>(setup, std::move(unitSystem), std::move(applyIfNeeded));
    // Follows the constructor, which turns the flag off for a setup without stored preferences. A
    // new setup thus ends with it on, and an existing one that had preferences keeps its stored
    // flag.
    if (isNew)
        preferences->setAutoApply(true);
    return preferences;
}
