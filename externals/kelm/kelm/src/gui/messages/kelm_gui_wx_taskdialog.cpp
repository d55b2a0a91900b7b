#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/paint/kelm_gui_wx_textstyles.h"

#include <wx/sizer.h>
#include <wx/stockitem.h>

namespace kelm::gui::wx {

namespace {

constexpr int LinkSpacing = 5;
constexpr int PushButtonSpacing = 5;

} // namespace

String taskButtonLabel(const TaskDialog::Button& record, bool withMnemonic)
{
    if (!record.label.empty())
        return record.label;
    if (wxIsStockID(record.id))
        return wxGetStockLabel(record.id, withMnemonic ? wxSTOCK_WITH_MNEMONIC : wxSTOCK_NOFLAGS);
    return L"_";
}

void addTaskButton(TaskDialog::Buttons& list, int id, const String& label, int flags, int alignment, const Icon& icon,
                   const String& note)
{
    list.push_back({id, label, flags, alignment, icon, note});
}

TaskDialog::Buttons makeOkButtonList(const String& label, int flags, const Icon& icon)
{
    return {{wxID_OK, label, flags, wxALIGN_CENTRE, icon, {}}};
}

wxColour separatorColour(const wxColour& footer)
{
    Hsv hsv = rgbToHsv(footer);
    hsv.value *= 0.8;
    return hsvToRgb(hsv, 255);
}

TaskDialog::TaskDialog(wxWindow* parent, const Config& config) : Dialog(parent, config.title, Style, String())
{
    buildTaskDialog(config);
}

bool TaskDialog::checkBoxValue() const
{
    return m_checkBox != nullptr && m_checkBox->GetValue();
}

void TaskDialog::wireButton(wx::Button* button, const Button& record)
{
    const int id = record.id;
    if ((record.flags & Button::NoEndFlag) != 0) {
        // Kept from the standard handling too, which would end the dialog for OK and Cancel.
        Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, id);
    } else {
        // The later binding runs first: the standard handling, then the end with this id
        // unless the standard handling ended (or destroyed) the dialog already.
        Bind(
            wxEVT_BUTTON,
            [this, id](wxCommandEvent& event) {
                const GuardedPtr<Dialog> alive(this);
                onButton(event);
                event.Skip(false);
                if (alive && !hasEnded())
                    endDialog(id);
            },
            id);
    }
    if (record.flags == Button::DefaultFlag) {
        button->SetFocus();
        button->SetDefault();
        SetDefaultItem(button);
    }
}

wx::Button* TaskDialog::createTaskButton(wxWindow* parent, const Button& record)
{
    const String label = taskButtonLabel(record, false);
    wx::Button* const button = record.icon.isEmpty() ? new wx::Button(parent, label, 0, record.id)
                                                     : new wx::Button(parent, record.icon, label, 0, record.id);
    wireButton(button, record);
    return button;
}

TaskButton* TaskDialog::createCommandLink(wxWindow* parent, const Button& record)
{
    auto* const link = new TaskButton(parent, record.id, {record.icon, taskButtonLabel(record, false), record.note, {}});
    wireButton(link, record);
    return link;
}

void TaskDialog::buildTaskDialog(const Config& config)
{
    const int e = dpiScale(this, 5);

    m_contentPanel = new Panel(this, 0L);
    const bool dark = isThemeOne();
    const wxColour contentColour = dark ? systemColour(12) : *wxWHITE;
    const wxColour footerColour = systemColour(dark ? 16 : 15);
    SetBackgroundColour(contentColour);
    m_contentPanel->setBackgroundColour(SmartColour(contentColour));

    if (config.separator) {
        m_separator = new Panel(this);
        m_separator->SetBackgroundColour(separatorColour(footerColour));
        m_separator->SetMinSize(wxSize(-1, 1));
        m_separator->SetMaxSize(wxSize(-1, 1));
        m_separator->SetSize(wxSize(-1, 1));
    }
    if (config.footer)
        m_footer = new Panel(this);

    const wxFont headingFont = mainInstructionFont(m_contentPanel, GetFont());
    const wxColour headingColour = mainInstructionColour();

    auto* const image = new ImageWidget(m_contentPanel, config.icon);
    image->setBackgroundColour(SmartColour(contentColour));
    // Texts are shown as written: a file name's ampersand is no mnemonic.
    m_heading = new Label(m_contentPanel, wxControl::EscapeMnemonics(config.mainInstruction));
    m_heading->SetFont(headingFont);
    m_heading->SetForegroundColour(headingColour);
    m_content = new Label(m_contentPanel, wxControl::EscapeMnemonics(config.content));
    if (config.contentWrapWidth >= 0)
        m_content->Wrap(config.contentWrapWidth);
    m_content->setAutoWrap(config.contentAutoWrap);

    auto* const links = new wxBoxSizer(wxVERTICAL);
    for (const Button& record : config.commandLinks) {
        links->Add(createCommandLink(m_contentPanel, record), 0, wxEXPAND);
        links->AddSpacer(LinkSpacing);
    }

    wxBoxSizer* pushButtons = nullptr;
    if (m_footer != nullptr) {
        pushButtons = new wxBoxSizer(wxHORIZONTAL);
        bool first = true;
        for (const Button& record : config.buttons) {
            if (!first)
                pushButtons->AddSpacer(PushButtonSpacing);
            first = false;
            pushButtons->Add(createTaskButton(m_footer, record), 0, wxEXPAND);
        }
    }

    Layout::setOnWindow(
        m_contentPanel, e,
        LayoutBox(wxVERTICAL)
            .add(LayoutBox(wxHORIZONTAL)
                     .spaceAcross(e)
                     .add(LayoutBox(wxVERTICAL).addUncentred(image, 0, wxEXPAND).stretch(1), 0, wxEXPAND)
                     .spaceAcross(e)
                     .add(LayoutBox(wxVERTICAL)
                              .addUncentred(m_heading, 0, wxEXPAND)
                              .addUncentred(m_content, 0, wxEXPAND),
                          1, wxEXPAND)
                     .spaceAcross(e),
                 0, wxEXPAND)
            .spaceDown(2 * e)
            .add(LayoutBox(wxHORIZONTAL).spaceAcross(2 * e).add(links, 1, wxEXPAND).spaceAcross(2 * e), 1, wxEXPAND),
        e);

    if (m_footer != nullptr) {
        LayoutBox row(wxHORIZONTAL);
        if (!config.checkBoxText.empty()) {
            m_checkBox = new CheckBox(m_footer, config.checkBoxText);
            m_checkBox->SetValue(config.checkBoxChecked);
            if (!config.checkBoxToolTip.empty())
                m_checkBox->SetToolTip(config.checkBoxToolTip);
            row.add(m_checkBox, 0, wxALIGN_CENTRE_VERTICAL);
        }
        row.stretch(1).add(pushButtons, 0, wxEXPAND);
        Layout::setOnWindow(m_footer, e, row, e);
    }

    if (config.layoutNow) {
        Layout::setOnWindow(this, LayoutBox(wxVERTICAL, 0)
                                      .addUncentred(m_contentPanel, 1, wxEXPAND)
                                      .addUncentred(m_separator, 0, wxEXPAND)
                                      .addUncentred(m_footer, 0, wxEXPAND));
        Fit();
        Centre(wxBOTH);
    }
}

} // namespace kelm::gui::wx
