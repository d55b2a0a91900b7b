// The toolkit's own message dialog: rows of content (an icon, a wrapped message, edits)
// above a strip of caller-described buttons in a left, a centre and a right group. The
// themed message boxes, the detailed box and the text prompts are built on it. ShowModal
// sizes and places the dialog, then runs it through presentModal.
#pragma once

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

class wxBoxSizer;
class wxSizer;
class wxWindow;

namespace kelm::gui::wx {

class Button;
class Panel;

// A message's heading and body: a heading only when the first "\n" of the message starts
// its first "\n\n"; the body is then what follows the two line feeds.
struct MessageParts
{
    bool hasHeading = false;
    String heading;
    String body;
};
MessageParts splitMessage(const String& message);

enum class ButtonGroup
{
    Left,
    Centre,
    Right,
};
// Task style puts every button in the right group; else alignment 0 is left, wxALIGN_RIGHT
// right and any other alignment bit (mask 0xF00) centre. Alignments without such bits but
// not 0 also go left.
ButtonGroup buttonGroupFor(int alignment, bool taskStyle);

class CustomDialog : public Dialog
{
public:
    // wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL.
    static constexpr long Style = 0x20081840;

    // An empty message makes no row.
    CustomDialog(wxWindow* parent, const String& title, const String& message);

    // A new current row of rowOrientation, added to the content with proportion and flags.
    wxBoxSizer* newRow(int proportion, int flags);
    // The current row; a new one (0, wxEXPAND | wxALL) when there is none.
    wxBoxSizer* currentRow();
    template <class Control>
    Control* addToRow(Control* control, int proportion, int flags, int border)
    {
        addWindowToRow(control, proportion, flags, border);
        return control;
    }
    void addStretch();
    // The icon as the first item of the current row (0, wxALL, border 5).
    void setIcon(const Icon& icon);

    wx::Button* addButton(int id, const String& label, int flags, int alignment, const Icon& icon);
    void addButtons(const TaskDialog::Buttons& buttons);
    // The look of a task dialog: window colour 5, button strip 15, content border 20, and
    // every button later added at the right, at least 86 scaled pixels wide.
    void applyTaskStyle();

    int ShowModal() override;
    void accept() override;   // ends with 5100
    void reject() override;   // ends with 5101

    wxBoxSizer* mainSizer() const noexcept { return m_mainSizer; }
    wxBoxSizer* contentSizer() const noexcept { return m_contentSizer; }
    Panel* buttonPanel() const noexcept { return m_buttonPanel; }
    wxBoxSizer* buttonGroup(ButtonGroup group) const noexcept;
    bool taskStyle() const noexcept { return m_taskStyle; }
    // Labels of the message, which show it as written (ampersands escaped): null when the
    // message had none.
    Label* headingLabel() const noexcept { return m_headingLabel; }
    Label* bodyLabel() const noexcept { return m_bodyLabel; }

    int rowOrientation = wxHORIZONTAL;
    bool fitOnShow = true;

private:
    void addWindowToRow(wxWindow* control, int proportion, int flags, int border);
    void addMessage(const String& message);

    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_activeRow = nullptr;
    wxBoxSizer* m_contentSizer = nullptr;
    Panel* m_buttonPanel = nullptr;
    wxBoxSizer* m_buttonRow = nullptr;
    wxBoxSizer* m_leftButtons = nullptr;
    wxBoxSizer* m_centreButtons = nullptr;
    wxBoxSizer* m_rightButtons = nullptr;
    Label* m_headingLabel = nullptr;
    Label* m_bodyLabel = nullptr;
    bool m_taskStyle = false;
};

// "wxART_WARNING", "wxART_ERROR", "wxART_QUESTION", "wxART_INFORMATION" for the icon flags
// 0x100, 0x200, 0x400, 0x800; "wxART_WARNING" for anything else.
String artIdForIcon(int iconFlag);
// The art provider's message-box bitmap of artIdForIcon; the empty icon when it has none.
Icon messageBoxArtIcon(int iconFlag);

// A one-line edit of text under message, over the application's top window with the
// application title. Enter accepts. text receives the edit's value however the dialog
// ended; the result is the id it ended with.
int showTextEditDialog(const String& message, String& text, const Icon& icon, const TaskDialog::Buttons& buttons);

} // namespace kelm::gui::wx
