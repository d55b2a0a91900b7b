/*
 * Turns what the user does with the picker and the tag buttons into calls on the item's tags
 * model, then makes the buttons match the model's rows again. Typed, chosen and picked names
 * arrive through the picker's signals, removals through a button's close signal, and their
 * handlers end in updateButtons. Changes made elsewhere arrive as node events, which just set
 * m_dirty; the next update-UI event does the rebuild. A message box or a model change may end the
 * editor's life, so handlers hold a guarded pointer and test it before they touch members again.
 */
#include "editors/tags_tagseditor.h"

#include "editors/tags_tagbutton.h"
#include "editors/tags_wrapsizer.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "screens/setup_tagdefinitions.h"
#include "screens/setup_tagsmodel.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/choosers/kelm_gui_wx_gridpicker.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modeleditorfactory.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <any>
#include <memory>

namespace tags {

using namespace kelm::gui::wx;

void showTagError(const kelm::String& message, wxWindow* parent)
{
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(message);
        return;
    }
    msgbox::AppMessageBox(message, wxOK | wxICON_ERROR, parent);
}

// Members are initialised in declaration order, so m_item takes over item before m_definitions and
// m_tags are built from it. Reordering the fields would break this.
TagsEditor::TagsEditor(wxWindow* parent, kelm::RCPtr<SetupItem> item)
    : Panel(parent), m_item(std::move(item)), m_definitions(tagDefinitionsOf(*m_item->setup())),
      m_tags(std::make_unique<TagsModel>(m_item))
{
    // The picker's dialog finds the setup through it, while the setup lives.
    std::weak_ptr<Setup> setup = m_item->setup()->weak_from_this();
    m_picker = new TagPicker(this, std::any(setup));
    m_picker->textEdit()->SetHint(kelm::translate(L"Add Tag..."));
    if (AbstractModelGrid* grid = m_picker->grid())
        grid->setModel(&m_definitions);
    // The grid and the completion share one definitions model, so the list and the typed
    // suggestions offer the same names.
    m_picker->completion()->setModel(&m_definitions);
    AssignHelpId("TagsEditor/tagPicker", m_picker);

    m_wrap = new WrapSizerWorkaround();
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int padding = standardPadding();
    column->Add(m_picker, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    column->Add(m_wrap, 1, wxEXPAND | wxALL, padding);
    SetSizer(column);

    m_picker->enterPressed.connect(this, [this](const kelm::String& text) { onTagEntered(text); });
    m_picker->currentTextChanged.connect(this, [this](const kelm::String& text) { onTagEntered(text); });
    m_picker->tagsChosen.connect(this, [this](const std::vector<kelm::String>& names) { onTagsPicked(names); });
    updateButtons();
    Bind(wxEVT_UPDATE_UI, &TagsEditor::onUpdateUI, this);
    // Listening starts last, when the picker, the sizer and the first buttons exist for an event
    // to act on.
    m_item->addListener(this);
}

TagsEditor::~TagsEditor()
{
    // The item is reference counted and can outlive the editor, so it must forget this listener
    // before anything here is taken apart.
    m_item->removeListener(this);
    for (TagButton* button : m_buttons)
        button->Destroy();
    m_buttons.clear();
    m_tags.reset();
}

void TagsEditor::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Setting a flag is enough: several changes before the next update-UI event then cost one
    // rebuild.
    if (event.has(NODE_ITEM | NODE_VALUE_CHANGED))
        m_dirty = true;
}

void TagsEditor::onUpdateUI(wxUpdateUIEvent& event)
{
    // Skip lets other handlers of the same event still see it.
    event.Skip();
    if (m_dirty)
        updateButtons();
}

void TagsEditor::updateButtons()
{
    const auto& names = m_tags->rows();
    // With Track, Race and Wet shown and Race removed, button 0 keeps Track, button 1 is renamed
    // to Wet and button 2 is left over for the loop below. A clicked button can therefore live on
    // under another name.
    for (std::size_t at = 0; at < names.size(); ++at) {
        if (at < m_buttons.size()) {
            m_buttons[at]->setTag(names[at]);
            continue;
        }
        auto* button = new TagButton(this, names[at]);
        m_buttons.push_back(button);
        const int margin = dpiScale(this, 5);
        m_wrap->Add(button, 0, wxRIGHT | wxBOTTOM, margin);
        // Connected once, when the button is made. The slot gets the button and not a name,
        // because later rebuilds may rename it.
        button->closeClicked.connect(this, [this](TagButton* closed) { onTagButtonClose(closed); });
    }
    while (m_buttons.size() > names.size()) {
        TagButton* last = m_buttons.back();
        m_buttons.pop_back();
        // Detached first, so that the layout passes below no longer reserve room for it.
        m_wrap->Detach(last);
        // The button may be the one whose click runs this: it goes once the click is over.
        last->Hide();
        destroyLater(last);
    }
    // Cleared by a direct call too, so a rebuild right after an edit also settles one that was
    // pending.
    m_dirty = false;
    // Twice: the wrapped lines settle only once the width they wrap at is known.
    for (int pass = 0; pass < 2; ++pass) {
        GetSizer()->SetSizeHints(this);
        // Another line of buttons changes the height the editor needs, so the ancestors are laid
        // out as well, up to and including the top-level window.
        for (wxWindow* window = this; window; window = window->GetParent()) {
            window->Layout();
            if (window->IsTopLevel())
                break;
        }
    }
}

void TagsEditor::clearPickerText()
{
    // The picker is asked first, and the field is written directly only if text is still left.
    // Both writes need a non-empty field, so a change signal that leads back here with an empty
    // one ends there.
    if (!m_picker->textEdit()->value().empty())
        m_picker->setText(kelm::String());
    if (!m_picker->textEdit()->value().empty())
        m_picker->textEdit()->setValue(kelm::String());
}

void TagsEditor::onTagEntered(const kelm::String& text)
{
    kelm::String name = text;
    name.trimBoth();
    if (name.empty()) {
        clearPickerText();
        return;
    }
    // Message boxes run nested loops in which the editor may go.
    const kelm::GuardedPtr<TagsEditor> self(this);
    TagsModel& tags = *m_tags;
    // A tag the item already has is neither checked nor added again; the field is just cleared. "
    // Track " counts as "Track", as the name is trimmed by now.
    const bool present = std::find(tags.rows().begin(), tags.rows().end(), name) != tags.rows().end();
    if (!present) {
        // Validity comes first, so the user is never asked to define an invalid name. In the other
        // branch self is read after ensureDefined, whose box may outlast the editor; tags refers
        // to an object the editor owns and may be used only while self holds.
        if (!isValidTagName(name)) {
            showTagError(kelm::translate(L"The tag name \"%0\" is not valid - it may only contain alphanumeric "
                                         L"characters, spaces, or any of '+-._', with a maximum of 32 characters.")
                             .arg(name),
                         nullptr);
        } else if (ensureDefined(name) && self) {
            tags.addTag(name);
        }
    }
    if (!self)
        return;
    clearPickerText();
    updateButtons();
}

bool TagsEditor::ensureDefined(const kelm::String& name)
{
    if (m_definitions.isDefined(name))
        return true;
    // Bound before the box opens, so that nothing after it reads a member of an editor that may be
    // gone.
    TagDefinitionsModel& definitions = m_definitions;
    const int answer = msgbox::AppMessageBox(
        kelm::translate(L"The tag '%0' has not been defined.  Create a new tag definition?").arg(name),
        wxYES_NO | wxICON_QUESTION, this);
    // Yes may come back as a dialog id or as a message box flag; any other result counts as no.
    if (answer != wxID_YES && answer != wxYES)
        return false;
    definitions.defineTag(name);
    return true;
}

void TagsEditor::onTagsPicked(const std::vector<kelm::String>& names)
{
    const kelm::GuardedPtr<TagsEditor> self(this);
    // All names go over in one call, which makes them a single undo step.
    m_tags->addTags(names);
    if (self)
        updateButtons();
}

void TagsEditor::onTagButtonClose(TagButton* button)
{
    const kelm::GuardedPtr<TagsEditor> self(this);
    // A copy, because tag() returns a reference into the button, and the button may be renamed or
    // dropped as a result of the removal.
    const kelm::String tag = button->tag();
    m_tags->removeTag(tag);
    if (self)
        updateButtons();
}

} // namespace tags
