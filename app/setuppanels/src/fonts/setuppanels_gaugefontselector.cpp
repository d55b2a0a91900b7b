/*
 * Keeps one font, m_font, and a row of controls that show and change it. Edits of face and size
 * and the result of the font editor go through setFont() and are emitted only if it accepts them;
 * the toggles write their bit into m_font and emit directly. setFont() does not call emitFont(),
 * so showing a value and reporting an edit stay separate steps. m_updating marks the time in which
 * the controls are being filled from m_font.
 */
#include "fonts/setuppanels_gaugefontselector.h"

#include "fonts/setuppanels_fonteditor.h"
#include "fonts/setuppanels_fontfacemodels.h"
#include "fonts/setuppanels_fontselectorrules.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_multiproperty.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace gui = kelm::gui::wx;
using kelm::GaugeFont;
using kelm::String;

GaugeFontSelector::GaugeFontSelector(wxWindow* parent, const String& title, const GaugeFont& font, long style)
    : Panel(parent, style), m_title(title)
{
    // build() has to come first, since setFont() writes to the controls it creates. An invalid
    // font leaves m_font at its default.
    build();
    setFont(font);
}

GaugeFontSelector::~GaugeFontSelector()
{
    // The popup belongs to the face edit, which goes with the panel.
    m_completion.reset();
}

void GaugeFontSelector::build()
{
    SetBackgroundColour(gui::systemColour(wxSYS_COLOUR_WINDOW));
    const int height = gui::defaultGuiFontHeight() + 4;
    const auto& ids = app::helpIds().GaugeFontSelector;

    m_face = new gui::TextEdit(this, String());
    m_face->SetMinSize(wxSize(3 * height, height));
    m_picker = new gui::Button(this, String(L"..."));
    m_picker->SetMinSize(wxSize(height, height));
    m_picker->SetSize(wxSize(height, height));
    m_bold = new gui::ToggleButton(this, gui::findIcon("format-bold.png"), String());
    m_italic = new gui::ToggleButton(this, gui::findIcon("format-italic.png"), String());
    for (gui::ToggleButton* toggle : {m_bold, m_italic})
        toggle->SetMinSize(wxSize(height, height));
    m_size = new gui::SpinBox(this, MinimumSize, MaximumSize, InitialSize);
    gui::ScreenDCWithGuiFont dc;
    m_size->SetMinSize(wxSize(gui::textWidth(dc, String(L"8888888")), height));

    gui::AssignHelpId(*ids.fontFace, m_face);
    gui::AssignHelpId(*ids.pickerButton, m_picker);
    gui::AssignHelpId(*ids.bold, m_bold);
    gui::AssignHelpId(*ids.italic, m_italic);
    gui::AssignHelpId(*ids.fontSize, m_size);

    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_face, 1, wxEXPAND);
    for (wxWindow* control : {static_cast<wxWindow*>(m_picker), static_cast<wxWindow*>(m_bold),
                              static_cast<wxWindow*>(m_italic), static_cast<wxWindow*>(m_size)})
        row->Add(control, 0, wxEXPAND);
    SetSizer(row);

    m_completion = std::make_unique<gui::AutoCompleteHandler>(m_face);
    kelm::ModelProxySort& faces = GaugeFontFacesModel::instance().sorted();
    // The handler and the matcher get the same sorted model, so the index that comes back through
    // accepted is looked up in that model.
    m_completion->setModel(&faces);
    m_completion->setMatcher(&faces, &GaugeFontSelector::matchFace);
    m_completion->accepted.connect(this, [this](const kelm::ModelIndex& index) {
        kelm::ModelProxySort& sorted = GaugeFontFacesModel::instance().sorted();
        if (index.isValid())
            chooseFace(sorted.displayText(index, kelm::ValueRole::DisplayText));
    });
    m_face->textEdited.connect(this, &GaugeFontSelector::onTextEdited);
    m_face->valueChanged.connect(this, &GaugeFontSelector::onTextAccepted);
    m_face->Bind(wxEVT_KEY_DOWN, &GaugeFontSelector::onKeyDown, this);
    m_picker->clicked.connect(this, [this] { runFontEditor(); });
    m_bold->toggled.connect(this, &GaugeFontSelector::onBoldToggled);
    m_italic->toggled.connect(this, &GaugeFontSelector::onItalicToggled);
    // setFont() sets the box itself, and the flag keeps that change from coming back through
    // onSizeChanged() as an edit.
    m_size->valueChanged.connect(this, [this](int size) {
        if (!m_updating)
            onSizeChanged(size);
    });
    updatePicker();
}

// The context is the sorted face model that build() hands to setMatcher(), so the match is made on
// the name that model displays.
bool GaugeFontSelector::matchFace(void* context, const String& text, const kelm::ModelIndex& index)
{
    const auto* faces = static_cast<const kelm::Model*>(context);
    return setuppanels::faceMatches(faces->displayText(index, kelm::ValueRole::DisplayText), text);
}

void GaugeFontSelector::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    updatePicker();
}

void GaugeFontSelector::updatePicker()
{
    // Evaluated only from build() and setSetup(): an editor installed later enables the button at
    // the next setSetup().
    m_picker->Enable(m_setup != nullptr && static_cast<bool>(setuppanels::gaugeFontEditor()));
}

bool GaugeFontSelector::setFont(const GaugeFont& font)
{
    const bool valid = font.isValid();
    // Done before the early return, so that an invalid font still disables these controls while
    // m_font and the shown face stay as they were.
    m_size->Enable(valid);
    m_bold->Enable(valid);
    m_italic->Enable(valid);
    if (!valid)
        return false;
    // font may be m_font itself, as in the calls from showMultipleValues() and onTextAccepted(),
    // so m_font must not be cleared ahead of this.
    m_font = font;
    m_updating = true;
    // Takes back the grey that showMultipleValues() leaves on the edit.
    m_face->SetForegroundColour(gui::systemColour(wxSYS_COLOUR_WINDOWTEXT));
    m_face->setValue(m_font.shownName());
    m_size->setValue(m_font.size);
    // Read back from the box, so that the kept size is the one shown even where the box did not
    // take the number as given.
    m_font.size = static_cast<std::uint16_t>(m_size->value());
    m_bold->SetValue((m_font.style & GaugeFont::Bold) != 0);
    m_italic->SetValue((m_font.style & GaugeFont::Italic) != 0);
    m_updating = false;
    return true;
}

void GaugeFontSelector::showMultipleValues()
{
    m_font = GaugeFont();
    setFont(m_font);
    // Has to follow setFont(), which for a valid font sets the normal colour and the face name and
    // would overwrite both.
    m_face->SetForegroundColour(gui::systemColour(wxSYS_COLOUR_GRAYTEXT));
    m_face->setValue(kelm::multipleValuesVariant());
}

void GaugeFontSelector::emitFont()
{
    // A slot may rebuild the form that holds the selector: the signal and the font outlive it.
    const std::shared_ptr<FontSignal> signal = m_fontChanged;
    const GaugeFont font = m_font;
    signal->emit(font);
}

void GaugeFontSelector::setStyleBit(std::uint32_t bit, bool on)
{
    // Only the given bit changes, so switching bold off leaves italic as it was. No control is
    // refreshed here: the toggle that reported the change already shows it.
    if (on)
        m_font.style |= bit;
    else
        m_font.style &= ~bit;
    emitFont();
}

void GaugeFontSelector::onBoldToggled(bool on)
{
    setStyleBit(GaugeFont::Bold, on);
}

void GaugeFontSelector::onItalicToggled(bool on)
{
    setStyleBit(GaugeFont::Italic, on);
}

void GaugeFontSelector::onSizeChanged(int size)
{
    GaugeFont font = m_font;
    // 1200 becomes 999 and 0 becomes 2. Clamping before the cast also keeps a negative or large
    // number from wrapping in the 16-bit size.
    font.size = static_cast<std::uint16_t>(std::clamp(size, MinimumSize, MaximumSize));
    if (setFont(font))
        emitFont();
}

void GaugeFontSelector::runFontEditor()
{
    const setuppanels::GaugeFontEditor& editor = setuppanels::gaugeFontEditor();
    if (!editor || !m_setup)
        return;
    // The form may be rebuilt while the editor is open, so self is tested before setFont() touches
    // a member. An empty result emits nothing.
    const kelm::GuardedPtr<GaugeFontSelector> self(this);
    const std::optional<GaugeFont> edited = editor(this, m_title, m_font, m_setup);
    if (self && edited && setFont(*edited))
        emitFont();
}

void GaugeFontSelector::chooseFace(const String& face)
{
    // Size and style come from the kept font; only the face is replaced.
    GaugeFont font = m_font;
    font.name = face;
    if (setFont(font))
        emitFont();
}

void GaugeFontSelector::onTextAccepted(const String& text)
{
    const setuppanels::AcceptedFace accepted =
        setuppanels::acceptedFace(text, GaugeFontFacesModel::instance().sortedNames());
    switch (accepted.action) {
    case setuppanels::AcceptedFaceAction::RestoreKept:
        // Nothing was edited, so the kept font is shown again without being emitted.
        setFont(m_font);
        break;
    case setuppanels::AcceptedFaceAction::Choose:
        chooseFace(accepted.face);
        break;
    case setuppanels::AcceptedFaceAction::Ignore:
        break;
    }
}

void GaugeFontSelector::onTextEdited(const String& text)
{
    // Taken before update(), since a change of focus can move the caret or select the text.
    const long caret = m_face->GetInsertionPoint();
    const kelm::GuardedPtr<GaugeFontSelector> self(this);
    m_completion->update(text, m_face->GetScreenRect(), caret);
    // If the selector was destroyed during update(), m_face must not be touched any more.
    if (!self)
        return;
    // Showing the list may take the focus for a moment; the user goes on typing.
    m_face->SetFocus();
    m_face->SetInsertionPoint(caret);
}

void GaugeFontSelector::onKeyDown(wxKeyEvent& event)
{
    // While the list is shown, its handler alone decides about the key. Otherwise Skip() lets
    // wxWidgets pass the key on to the edit, which would not receive typing without it.
    if (m_completion->isPopupShown()) {
        m_completion->onKeyDown(event);
        return;
    }
    event.Skip();
}
