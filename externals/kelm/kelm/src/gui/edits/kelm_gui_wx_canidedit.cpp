/*
 * Joins a text field and two buttons to a CanIdEditState, which holds the identifier and decides
 * what a change means. User input goes to the state first, then the display is rewritten from it,
 * and last canIdChanged is emitted if the identifier changed. Slots may destroy the edit, so code
 * that goes on after a signal checks a GuardedPtr. A settings event switches between hexadecimal
 * and decimal without touching the identifier.
 */
#include "gui/edits/kelm_gui_wx_canidedit.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/dcscreen.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <optional>

namespace kelm::gui::wx {

namespace {

const wchar_t* const HexSettingKey = L"app/hex_can_ids";

// Throws rather than returning a default, so the callers need a running App.
ISettings& appSettings()
{
    App* const app = App::instance();
    if (app == nullptr)
        throw InternalException(L"App pointer invalid");
    return app->userSettings();
}

// The stored bool, or nothing when the store has no bool under the key.
std::optional<bool> storedHexSetting()
{
    // A missing key and a value of another kind both count as not stored. defaultDisplayFlags then
    // falls back to hexadecimal, while onSettingsChanged keeps the present radix.
    const Variant stored = appSettings().value(HexSettingKey, Variant());
    if (stored.kind() != VariantKind::Bool)
        return std::nullopt;
    return stored.toBool();
}

} // namespace

CanIdEdit::CanIdEdit(wxWindow* parent, CanId id, unsigned displayFlags, long editStyle)
    : Panel(parent, 0L), m_state(id, displayFlags)
{
    m_markerButton = new Button(this, m_state.markerText());
    m_markerButton->SetToolTip(translate(L"ID: Standard (S) / Extended (E)"));
    m_clearButton = new Button(this, findIcon("delete.png"), String());
    m_clearButton->SetToolTip(translate(L"Clear"));

    // Wide enough for every marker, so the toggle never clips its label.
    wxScreenDC dc;
    dc.SetFont(m_markerButton->GetFont());
    int labelWidth = 0;
    for (const wchar_t* marker : {L" - ", L" E ", L" S "})
        labelWidth = std::max(labelWidth, dc.GetTextExtent(translate(marker)).x);
    const wxSize buttonSize(labelWidth + 8, defaultGuiFontHeight() + 8);
    for (Button* const button : {m_markerButton, m_clearButton}) {
        button->SetMaxSize(buttonSize);
        button->SetInitialSize(buttonSize);
    }
    // The clear button is wired up here but stays hidden and disabled until setClearable.
    m_clearButton->Hide();
    m_clearButton->Disable();
    m_clearButton->clicked.connect(this, &CanIdEdit::clear);

    m_edit = new TextEdit(this, m_state.displayText(), editStyle);

    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_edit, 1, wxEXPAND);
    m_sizer->Add(m_markerButton, 0, wxEXPAND);
    m_sizer->Add(m_clearButton, 0, wxEXPAND);
    m_sizer->Show(m_clearButton, false);
    SetSizer(m_sizer);

    // A read-only field gets no editing connections and its marker button is disabled, so neither
    // typing nor the toggle can change the identifier.
    if (m_edit->IsEditable()) {
        m_markerButton->clicked.connect(this, &CanIdEdit::toggleExtended);
        m_edit->editingFinished.connect(this, [this](const String& text) { parseText(text); });
        m_edit->enterPressed.connect(this, [this](const String&) { onEnterPressed(); });
    } else {
        m_markerButton->Disable();
    }
    updateDisplay();
    Bind(settingsChangedEventType, &CanIdEdit::onSettingsChanged, this);
}

// Leaves the display alone when the state reports no change, so text still being typed is not
// overwritten then.
bool CanIdEdit::setCanId(CanId id)
{
    if (!m_state.setCanId(id))
        return false;
    updateDisplay();
    return true;
}

void CanIdEdit::setCanIdByUser(CanId id)
{
    report(setCanId(id));
}

// Emits canIdChanged for a real change. The guard is taken before the signal because a slot may
// delete this edit; after a false result no member may be touched.
bool CanIdEdit::report(bool changed)
{
    if (!changed)
        return true;
    const GuardedPtr<CanIdEdit> self(this);
    canIdChanged.emit(m_state.canId());
    return self.get() != nullptr;
}

void CanIdEdit::setDisplayFlags(unsigned flags)
{
    if (m_state.setDisplayFlags(flags))
        updateDisplay();
}

void CanIdEdit::setClearable()
{
    m_state.setClearable();
    m_sizer->Show(m_clearButton, true);
    m_clearButton->Enable();
    Layout();
}

// The marker button goes away even when the state is unchanged; the text is rewritten only if the
// restriction altered something.
void CanIdEdit::setStandardOnly()
{
    m_sizer->Show(m_markerButton, false);
    Layout();
    if (m_state.setStandardOnly())
        updateDisplay();
}

void CanIdEdit::selectAll()
{
    m_edit->SelectAll();
}

void CanIdEdit::showMultipleValues()
{
    m_edit->showMultipleValues();
}

void CanIdEdit::parseText(const String& text)
{
    const bool changed = m_state.parseText(text);
    // A refused or differently written number goes back to the identifier's own text.
    updateDisplay();
    // Reporting comes last, as the edit may be gone afterwards.
    report(changed);
}

void CanIdEdit::toggleExtended()
{
    const bool changed = m_state.toggleExtended();
    if (changed)
        updateDisplay();
    report(changed);
}

void CanIdEdit::clear()
{
    setCanIdByUser(CanId::none());
}

void CanIdEdit::onEnterPressed()
{
    // parseText can emit canIdChanged, and a slot may destroy the edit, so enterPressed is emitted
    // only if it survived. It is emitted even when the text was refused, and then carries the
    // identifier that was kept.
    const GuardedPtr<CanIdEdit> self(this);
    parseText(m_edit->value());
    if (self.get() != nullptr)
        enterPressed.emit(m_state.canId());
}

unsigned CanIdEdit::defaultDisplayFlags()
{
    // A flag value of 0 means hexadecimal; only a stored false selects CanIdDecimal.
    return storedHexSetting().value_or(true) ? 0u : unsigned(CanIdDecimal);
}

void CanIdEdit::onSettingsChanged(SettingsChangedEvent& event)
{
    // Skipping lets other handlers see the event too.
    event.Skip();
    // The register form is the field's own choice; the setting decides the radix only.
    if (const std::optional<bool> hex = storedHexSetting())
        setDisplayFlags((m_state.displayFlags() & CanIdRegisterForm) | (*hex ? 0u : unsigned(CanIdDecimal)));
}

void CanIdEdit::DoSetToolTip(wxToolTip* tip)
{
    // Read before the base class takes ownership of the tip; the field shows a separate tip with
    // the same text.
    const wxString text = tip != nullptr ? tip->GetTip() : wxString();
    Panel::DoSetToolTip(tip);
    if (text.empty())
        m_edit->UnsetToolTip();
    else
        m_edit->SetToolTip(text);
}

// Both parts come from the state, so text and marker agree after any change made through it.
void CanIdEdit::updateDisplay()
{
    m_edit->setValue(m_state.displayText());
    m_markerButton->SetLabel(m_state.markerText());
}

} // namespace kelm::gui::wx
