/*
 * Assembles a message dialog from nested sizers and runs it modally. The constructor lays a
 * content sizer above a button panel, and the message goes into a first row. Later calls act on
 * the current row, so the order of newRow, setIcon and addToRow decides where things land. Buttons
 * go into one of three groups and end the dialog with their id, which ShowModal returns. The task
 * style must be applied before the buttons are added, since addButton reads it.
 */
#include "gui/messages/kelm_gui_wx_customdialog.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/paint/kelm_gui_wx_textstyles.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace kelm::gui::wx {

namespace {

constexpr int ContentBorder = 5;
constexpr int TaskContentBorder = 20;
constexpr int ButtonStripSpacer = 10;
constexpr int ButtonGroupBorder = 12;
constexpr int WrapWidth = 400;
constexpr int ButtonSpacing = 5;
constexpr int TaskButtonSpacing = 10;
constexpr int TaskButtonMinWidth = 86;
constexpr int AlignmentMask = 0xF00;

} // namespace

MessageParts splitMessage(const String& message)
{
    MessageParts parts;
    const std::size_t pair = message.find(L"\n\n");
    // The first line feed must also begin the first pair. "A\n\nB" has both at 1, so the heading
    // is "A" and the body "B"; "A\nB\n\nC" has 1 against 3, so all of it is body.
    if (pair != String::npos && message.find(L'\n') == pair) {
        parts.hasHeading = true;
        parts.heading = message.mid(0, pair);
        parts.body = message.mid(pair + 2);
    } else {
        parts.body = message;
    }
    return parts;
}

ButtonGroup buttonGroupFor(int alignment, bool taskStyle)
{
    if (taskStyle)
        return ButtonGroup::Right;
    // Compared as a whole value: wxALIGN_RIGHT joined with a vertical alignment bit fails here and
    // goes to the centre group below.
    if (alignment == wxALIGN_RIGHT)
        return ButtonGroup::Right;
    if (alignment != 0 && (alignment & AlignmentMask) != 0)
        return ButtonGroup::Centre;
    return ButtonGroup::Left;
}

CustomDialog::CustomDialog(wxWindow* parent, const String& title, const String& message)
    : Dialog(parent, title, Style, String())
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_mainSizer);
    // The content stacks rows across their own direction. This is settled here with the default
    // rowOrientation; changing that member later affects only rows made afterwards by newRow.
    m_contentSizer = new wxBoxSizer(rowOrientation == wxHORIZONTAL ? wxVERTICAL : wxHORIZONTAL);
    // Proportion 1 gives the content all extra height when the dialog is resized, while the button
    // strip with 0 keeps its own.
    m_mainSizer->Add(m_contentSizer, 1, wxEXPAND | wxALL, ContentBorder);

    m_buttonPanel = new Panel(this, wxTAB_TRAVERSAL | wxBORDER_NONE);
    m_mainSizer->Add(m_buttonPanel, 0, wxEXPAND | wxALL, 0);
    m_buttonPanel->SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));

    m_buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_leftButtons = new wxBoxSizer(wxHORIZONTAL);
    m_centreButtons = new wxBoxSizer(wxHORIZONTAL);
    m_rightButtons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonRow->AddSpacer(ButtonStripSpacer);
    m_buttonRow->Add(m_leftButtons, 0, wxEXPAND | wxTOP | wxBOTTOM, ButtonGroupBorder);
    // The two equal stretch spacers split the free width, 100 spare pixels into 50 and 50. The
    // centre group is therefore midway between the outer groups, which is the middle of the strip
    // only when those are equally wide.
    m_buttonRow->AddStretchSpacer(1);
    m_buttonRow->Add(m_centreButtons, 0, wxEXPAND | wxTOP | wxBOTTOM, ButtonGroupBorder);
    m_buttonRow->AddStretchSpacer(1);
    m_buttonRow->Add(m_rightButtons, 0, wxEXPAND | wxTOP | wxBOTTOM, ButtonGroupBorder);
    m_buttonPanel->SetSizer(m_buttonRow);

    // Last, because addMessage makes its row through currentRow and needs m_contentSizer to exist.
    if (!message.empty())
        addMessage(message);
}

void CustomDialog::addMessage(const String& message)
{
    const int wrapWidth = dpiScale(this, WrapWidth);
    const MessageParts parts = splitMessage(message);
    // Messages are shown as written: an ampersand is no mnemonic.
    m_bodyLabel = new Label(this, wxControl::EscapeMnemonics(parts.body));
    m_bodyLabel->Wrap(wrapWidth);
    if (!parts.hasHeading) {
        currentRow()->Add(m_bodyLabel, 1, wxALIGN_CENTER_VERTICAL | wxALL, ContentBorder);
        return;
    }
    m_headingLabel = new Label(this, wxControl::EscapeMnemonics(parts.heading));
    m_headingLabel->SetFont(mainInstructionFont(m_headingLabel, m_headingLabel->GetFont()));
    m_headingLabel->SetForegroundColour(mainInstructionColour());
    // Wrapped after SetFont, because the line breaks depend on the width of the text in the final
    // font.
    m_headingLabel->Wrap(wrapWidth);
    auto* const texts = new BoxSizer(wxVERTICAL, standardPadding());
    texts->Add(m_headingLabel, 0, wxEXPAND);
    texts->Add(m_bodyLabel, 1, wxEXPAND);
    currentRow()->Add(texts, 1, wxALL, ContentBorder);
}

wxBoxSizer* CustomDialog::newRow(int proportion, int flags)
{
    // rowOrientation is read on each call, so rows of one dialog can differ in direction. The
    // content sizer owns the row; callers must not delete the returned pointer.
    m_activeRow = new wxBoxSizer(rowOrientation);
    m_contentSizer->Add(m_activeRow, proportion, flags, 0);
    return m_activeRow;
}

wxBoxSizer* CustomDialog::currentRow()
{
    if (m_activeRow == nullptr)
        newRow(0, wxEXPAND | wxALL);
    return m_activeRow;
}

void CustomDialog::addWindowToRow(wxWindow* control, int proportion, int flags, int border)
{
    // A null control adds nothing and does not create a row either; addToRow then hands the same
    // null back.
    if (control != nullptr)
        currentRow()->Add(control, proportion, flags, border);
}

void CustomDialog::addStretch()
{
    // An empty item of proportion 1 that takes up the free space along the row.
    currentRow()->Add(0, 0, 1, 0, 0);
}

void CustomDialog::setIcon(const Icon& icon)
{
    auto* const image = new ImageWidget(this, icon);
    // Position 0 puts the icon before the message the constructor already placed. Call this before
    // newRow, or the icon lands in the new row instead.
    currentRow()->Insert(0, image, 0, wxALL, ContentBorder);
}

wxBoxSizer* CustomDialog::buttonGroup(ButtonGroup group) const noexcept
{
    switch (group) {
    case ButtonGroup::Left:
        return m_leftButtons;
    case ButtonGroup::Centre:
        return m_centreButtons;
    case ButtonGroup::Right:
        break;
    }
    return m_rightButtons;
}

wx::Button* CustomDialog::addButton(int id, const String& label, int flags, int alignment, const Icon& icon)
{
    const String text = taskButtonLabel({id, label, flags, alignment, icon, {}}, true);
    wx::Button* const button =
        icon.isEmpty() ? new wx::Button(m_buttonPanel, text, 0, id) : new wx::Button(m_buttonPanel, icon, text, 0, id);
    int spacing = dpiScale(this, ButtonSpacing);
    // Only buttons added after applyTaskStyle get this width and spacing. The minimum only widens:
    // at scale 1 a button of 60 becomes 86, one of 120 stays.
    if (m_taskStyle) {
        const int minWidth = dpiScale(this, TaskButtonMinWidth);
        const wxSize minSize = button->GetMinSize();
        if (minSize.x < minWidth)
            button->SetMinSize(wxSize(minWidth, minSize.y));
        spacing = dpiScale(this, TaskButtonSpacing);
    }
    // The gap follows every button, the last one included, so it also separates the right group
    // from the edge of the strip.
    buttonGroup(buttonGroupFor(alignment, m_taskStyle))->Add(button, 0, wxRIGHT, spacing);

    // A button that does not end the dialog still must not reach the standard handling,
    // which would end it for OK and Cancel.
    const bool ends = (flags & TaskDialog::Button::NoEndFlag) == 0;
    // The button's command event travels up from the panel to the dialog, where this handler
    // matches it by id. It does not skip the event, so handling stops here whether or not the
    // dialog ends.
    Bind(
        wxEVT_BUTTON,
        [this, id, ends](wxCommandEvent&) {
            if (ends)
                endDialog(id);
        },
        id);
    // Tests for equality, so flags that combine DefaultFlag with another bit do not make a
    // default. With several default buttons the last one added wins.
    if (flags == TaskDialog::Button::DefaultFlag) {
        button->SetFocus();
        button->SetDefault();
        SetDefaultItem(button);
    }
    return button;
}

void CustomDialog::addButtons(const TaskDialog::Buttons& buttons)
{
    for (const TaskDialog::Button& record : buttons)
        addButton(record.id, record.label, record.flags, record.alignment, record.icon);
}

void CustomDialog::applyTaskStyle()
{
    m_taskStyle = true;
    SetBackgroundColour(systemColour(wxSYS_COLOUR_WINDOW));
    m_buttonPanel->SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    // The sizer item holds the border, so the constructor's 5 can be replaced by 20 without adding
    // the content again.
    if (wxSizerItem* const item = m_mainSizer->GetItem(m_contentSizer))
        item->SetBorder(TaskContentBorder);
}

int CustomDialog::ShowModal()
{
    // Sizing comes before centring, since the position depends on the final size. With fitOnShow
    // off, the size set by the caller is kept.
    if (fitOnShow)
        m_mainSizer->SetSizeHints(this);
    if (GetParent() != nullptr)
        CentreOnParent(wxBOTH);
    else
        centreOver(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    // The base class is named explicitly; a plain ShowModal call would be virtual and enter this
    // override again.
    return presentModal(*this, [this] { return Dialog::ShowModal(); });
}

void CustomDialog::accept()
{
    endDialog(OkId);
}

void CustomDialog::reject()
{
    endDialog(CancelId);
}

String artIdForIcon(int iconFlag)
{
    // The flag is matched whole, so an icon flag combined with button flags falls through to the
    // warning id.
    switch (iconFlag) {
    case wxICON_ERROR:
        return L"wxART_ERROR";
    case wxICON_QUESTION:
        return L"wxART_QUESTION";
    case wxICON_INFORMATION:
        return L"wxART_INFORMATION";
    default:
        return L"wxART_WARNING";
    }
}

Icon messageBoxArtIcon(int iconFlag)
{
    const wxBitmap bitmap = wxArtProvider::GetBitmap(artIdForIcon(iconFlag), wxART_MESSAGE_BOX);
    if (!bitmap.IsOk())
        return {};
    return Icon(bitmap);
}

int showTextEditDialog(const String& message, String& text, const Icon& icon, const TaskDialog::Buttons& buttons)
{
    wxWindow* const parent = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    // The weak reference turns null if the dialog is destroyed while its modal loop runs, so the
    // checks after ShowModal do not touch a dead window.
    const wxWeakRef<CustomDialog> dialog(new CustomDialog(parent, msgbox::applicationTitle(), message));
    dialog->setIcon(icon);
    dialog->newRow(0, wxEXPAND | wxALL);
    auto* const edit = new TextEdit(dialog.get(), text);
    edit->SelectAll();
    dialog->addToRow(edit, 1, wxEXPAND | wxALL, 5);
    dialog->addButtons(buttons);
    CustomDialog* const target = dialog.get();
    edit->enterPressed.connect(target, [target] { target->accept(); });
    // After addButtons, because adding a default button moves the focus to that button.
    edit->SetFocus();
    const wxWeakRef<TextEdit> alive(edit);

    const int id = dialog->ShowModal();
    // The value is read before Destroy; if the edit is already gone, the caller's text stays
    // unchanged.
    if (alive)
        text = alive->GetValue();
    if (dialog)
        dialog->Destroy();
    return id;
}

} // namespace kelm::gui::wx
