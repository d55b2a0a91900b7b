/*
 * Shows the setup's name in a text edit and writes the user's changes back to the model. setSetup
 * moves the listener to the first page's item and has updateControls fill the edit; typing returns
 * through textChanged to onNameEdited. The UpdatingScope in the first two and the ignoringControls
 * test in the last work as a pair, which keeps a fill made by the code from being stored as an
 * edit.
 */
#include "pages/setuppanels_setupnamesetuppanel.h"

#include "pages/setuppanels_setupnamerules.h"

#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int EditWidthInCharacters = 40;

} // namespace

SetupNameSetupPanel::SetupNameSetupPanel(wxWindow* parent) : SetupPanel(parent, L"SetupNameSetupPanel")
{
    m_heading = new gui::LabelDivider(this, kelm::translate(L"Setup Name"));   // the page's children
    m_info = new gui::Label(this, kelm::translate(L"Enter a name for the setup.  This can be sent out over CAN."));
    m_edit = new gui::TextEdit(this, kelm::String());
    // The width follows the font, forty average characters; -1 leaves the height to the control.
    m_edit->SetMinSize(wxSize(EditWidthInCharacters * m_edit->GetCharWidth(), -1));
    const auto& ids = app::helpIds().SetupNameSetupPanel;
    gui::AssignHelpId(*ids.setupNameInfo, m_info);
    gui::AssignHelpId(*ids.setupNameEdit, m_edit);

    const int padding = gui::standardPadding();
    auto* const sizer = new wxBoxSizer(wxVERTICAL);   // the page owns its sizer
    sizer->Add(m_heading, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_info, 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->AddStretchSpacer(1);
    SetSizer(sizer);

    m_edit->textChanged.connect(this, [this](const kelm::String&) { onNameEdited(); });
}

SetupNameSetupPanel::~SetupNameSetupPanel()
{
    detachSetup();
}

void SetupNameSetupPanel::detachSetup()
{
    if (m_page)
        m_page->removeListener(this);
    m_page.reset();
}

void SetupNameSetupPanel::setSetup(std::shared_ptr<Setup> setup)
{
    const UpdatingScope updating(*this);
    // m_page still holds the old setup's item here, so the listener has to leave it before the
    // pointer is replaced below.
    detachSetup();
    SetupPanel::setSetup(std::move(setup));
    if (const std::shared_ptr<Setup>& held = this->setup()) {
        m_page = held->page(0);
        if (m_page)
            m_page->addListener(this);
        // A first limit from the display alone, which updateControls raises when the stored name
        // is longer. For a setup that is no SetupModel, updateControls returns early and this
        // limit stays.
        m_edit->SetMaxLength(held->displayDefinition().setupNameLength);
    }
    updateControls();
}

void SetupNameSetupPanel::updateControls()
{
    const auto* const model = dynamic_cast<const SetupModel*>(setup().get());
    if (model == nullptr)
        return;
    const UpdatingScope updating(*this);
    // Decoded first because the limit below needs the length of the decoded text, not its UTF-8
    // byte count. With a display length of 20, a stored name of 26 characters gives a limit of 26,
    // while one of 12 gives 20.
    const kelm::String name = kelm::String::fromUtf8(model->setupName());
    // Set before the text: a longer text than the edit takes would be refused whole.
    m_edit->SetMaxLength(setuppanels::setupNameEditLimit(model->displayDefinition().setupNameLength, name.length()));
    m_edit->SetValue(name);
}

void SetupNameSetupPanel::onNameEdited()
{
    auto* const model = dynamic_cast<SetupModel*>(setup().get());
    if (ignoringControls() || model == nullptr)
        return;
    // Without a first page there is no item to name, and the shown "Undefined" is no name.
    if (!model->page(0))
        return;
    model->setSetupName(kelm::String(m_edit->GetValue().ToStdWstring()).toUtf8());
}
