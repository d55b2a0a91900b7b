/*
 * Lets the user choose a unit by typing, from a completion list or in a dialog. All three ways end
 * in setUnit, which stores the canonical unit, rewrites the field and emits unitChanged only if
 * the stored unit differs. The completion rows are derived from the unit system, the quantity
 * filter and the no-unit option, and are rebuilt by fillCompletion when one of these changes. The
 * rows hold pointers into m_system, so the completion handler must be detached before rows or
 * units are replaced.
 */
#include "controls/channeleditors_unitselector.h"

#include "controls/channeleditors_unitselectordialog.h"
#include "rules/channeleditors_unitselectorrules.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include <wx/weakref.h>

namespace gui = kelm::gui::wx;

namespace vlx {

UnitSelector::UnitSelector(wxWindow* parent, long style, const kelm::units::UnitID& unit)
    : ButtonEdit(parent, kelm::String(), kelm::String(L"..."), style),
      m_dialogTitle(kelm::translate(L"Select Units"))
{
    m_completion = std::make_unique<gui::AutoCompleteHandler>(edit);
    m_completion->setFilterMode(gui::AutoCompleteHandler::FilterShowAllWhenEmpty);
    // The matcher is a plain function with a context pointer, so the selector passes itself and
    // rowFilter casts it back.
    m_completion->setMatcher(this, &UnitSelector::rowFilter);

    button->clicked.connect(this, [this] { runDialog(); });
    edit->valueChanged.connect(this, &UnitSelector::onTextCommitted);
    edit->textEdited.connect(this, &UnitSelector::onTextChanged);
    edit->Bind(wxEVT_KEY_DOWN, &UnitSelector::onKeyDown, this);
    m_completion->accepted.connect(this, &UnitSelector::onCompletionAccepted);

    fillCompletion();
    // showUnit and not setUnit, so that the initial unit raises no signal.
    showUnit(unit);
    SetMinSize(wxSize(gui::dpiScale(this, MinimumWidth), -1));
}

UnitSelector::~UnitSelector()
{
    // The handler works on the text field and the rows, so it goes while both still exist.
    m_completion.reset();
}

void UnitSelector::setUnit(const kelm::units::UnitID& unit)
{
    // A copy, because showUnit overwrites m_unit. The comparison is made after the unit became
    // canonical, so another spelling of the held unit changes nothing but still rewrites the
    // field.
    const kelm::units::UnitID before = m_unit;
    showUnit(unit);
    if (!(m_unit == before))
        unitChanged.emit(m_unit);
}

void UnitSelector::showUnit(const kelm::units::UnitID& unit)
{
    const kelm::units::UnitsModel& units = m_system.units();
    m_unit = canonicalUnit(units, unit);
    edit->setValue(unitFieldText(units, m_unit));
    SetToolTip(unitToolTip(units, m_unit));
}

void UnitSelector::setUnitSystem(const kelm::units::UnitSystemImmutable& system)
{
    // The rows point into the units about to be replaced.
    m_completion->setModel(nullptr);
    m_rows.rows().clear();
    m_system.copyModelsFrom(system);
    fillCompletion();
    // m_unit is kept as it is, not made canonical again, and unitChanged stays silent. Only the
    // text and the tooltip are made anew from the new units.
    const kelm::units::UnitsModel& units = m_system.units();
    edit->setValue(unitFieldText(units, m_unit));
    SetToolTip(unitToolTip(units, m_unit));
}

// Narrows only what is offered: a selected unit of another quantity stays selected.
void UnitSelector::setQuantityFilter(const kelm::String& quantityId)
{
    if (quantityId == m_quantityFilter)
        return;
    m_quantityFilter = quantityId;
    fillCompletion();
}

void UnitSelector::setAllowNoUnit(bool allow)
{
    if (allow == m_allowNoUnit)
        return;
    m_allowNoUnit = allow;
    fillCompletion();
}

void UnitSelector::fillCompletion()
{
    // The handler gets no model while the rows are exchanged, so it cannot filter a half-replaced
    // list.
    m_completion->setModel(nullptr);
    const std::vector<UnitsAutoCompleteModelItem> rows = completionRows(m_system.units(), m_quantityFilter, m_allowNoUnit);
    m_rows.rows().assign(rows.begin(), rows.end());
    m_rows.emitReset();
    m_completion->setModel(&m_rows);
}

bool UnitSelector::rowFilter(void* context, const kelm::String& text, const kelm::ModelIndex& index)
{
    const auto* self = static_cast<const UnitSelector*>(context);
    if (!self->m_rows.isValidRow(index.row()))
        return false;
    return completionRowPasses(self->m_rows.rowAt(index.row()), text);
}

void UnitSelector::onTextCommitted(const kelm::String& text)
{
    // The held unit is passed along as the one to fall back on. Setting it again is what replaces
    // rejected text in the field.
    setUnit(unitFromTypedText(m_system.units(), text, m_unit, m_acceptUnknownUnits));
}

void UnitSelector::onTextChanged(const kelm::String& text)
{
    const long caret = edit->GetInsertionPoint();
    // Updating the list may run other handlers, so the selector checks that it still exists before
    // it touches its field again.
    const kelm::GuardedPtr<UnitSelector> self(this);
    m_completion->update(text, edit->GetScreenRect(), caret);
    if (!self)
        return;
    // Showing the list may take the focus for a moment; the user goes on typing.
    edit->SetFocus();
    edit->SetInsertionPoint(caret);
}

void UnitSelector::onKeyDown(wxKeyEvent& event)
{
    const bool otherModifiers = event.ControlDown() || event.AltDown() || event.MetaDown();
    const TabNavigation navigation = tabNavigation(event.GetKeyCode(), event.ShiftDown(), otherModifiers);
    // Tab is handled before the list sees it. Navigation starts from the whole control, not from
    // the inner text field, so the focus leaves the selector instead of moving between its parts.
    if (navigation != TabNavigation::None) {
        wxWindow* parent = GetParent();
        if (parent != nullptr) {
            wxNavigationKeyEvent move;
            move.SetDirection(navigation == TabNavigation::Forward);
            move.SetFromTab(true);
            move.SetCurrentFocus(this);
            move.SetEventObject(this);
            parent->HandleWindowEvent(move);
        }
        return;
    }
    // While the list is open, its handler decides what happens to a key. Otherwise Skip() lets the
    // field process it.
    if (m_completion->isPopupShown()) {
        m_completion->onKeyDown(event);
        return;
    }
    event.Skip();
}

void UnitSelector::onCompletionAccepted(const kelm::ModelIndex& index)
{
    if (!m_rows.isValidRow(index.row()))
        return;
    const kelm::units::Unit* unit = m_rows.rowAt(index.row()).unit;
    // The row of no unit carries a null pointer and selects the empty id.
    setUnit(unit != nullptr ? unit->id : kelm::units::UnitID());
}

int UnitSelector::runDialog()
{
    // The dialog is a child of the selector and can be destroyed with it while it runs modally.
    // Both pointers are therefore checked after presentModal, before the unit is read and before
    // Destroy().
    const wxWeakRef<UnitSelectorDialog> dialog(
        new UnitSelectorDialog(this, m_dialogTitle, m_system.units(), m_quantityFilter));
    kelm::units::UnitID preset = m_unit;
    // The default quantity is used only when neither a unit nor a quantity is set. With a quantity
    // filter, selectUnit puts the filter in its place.
    if (preset.unit.empty() && preset.quantity.empty())
        preset.quantity = m_defaultQuantity;
    dialog->selectUnit(preset);
    const kelm::GuardedPtr<UnitSelector> self(this);
    const int code = gui::presentModal(*dialog);
    if (self && dialog && code == gui::Dialog::OkId)
        setUnit(dialog->currentUnit());
    if (dialog)
        dialog->Destroy();
    return code;
}

} // namespace vlx
