/*
 * Shows a property model as a scrolling form with labels on the left and editors on the right. A
 * new model, or the model's rebuilt signal, tears down all rows and builds them again:
 * destroyControls, then buildControls, which takes its plan from formPlan, makes the rows and lays
 * them out. m_busy keeps building and destroying from running inside one another. The sizers
 * belong to members of the form, not to the window, so they are installed and removed without
 * being deleted. Between rebuilds, UI update events carry each property's state into its row, and
 * tooltip queries find the property through m_toolTipTargets.
 */
#include "gui/properties/kelm_gui_wx_propertyform.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/properties/kelm_gui_propertyrules.h"
#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_dragvalue.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"
#include "model/kelm_propertycategory.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

namespace kelm::gui::wx {

namespace {

// Indices for systemColour, the same numbering in which the model asks for colours through the
// lookup set by installColours.
constexpr int ButtonFace = 15;
constexpr int ButtonShadow = 16;
constexpr int GrayText = 17;
constexpr int ButtonText = 18;
// Never shown: layoutControls measures it to give the label column a least width.
constexpr const wchar_t* LabelSampleText = L"Long (ish) Label";

bool toolTipServiceActive()
{
    return ToolTipService::instance().isRunning();
}

void installColours(PropertyModel& model)
{
    // The lambda captures nothing, so the model may keep it after the form is gone.
    model.setSystemColourLookup([](int index) -> std::optional<ModelColour> {
        const wxColour c = systemColour(index);
        return ModelColour{c.Red(), c.Green(), c.Blue(), c.Alpha()};
    });
}

// The weak reference is empty when the window has already been destroyed, for instance along with
// its parent; then there is nothing to do.
void destroyWindow(wxWeakRef<wxWindow>& window)
{
    if (wxWindow* w = window.get())
        w->Destroy();
    window = nullptr;
}

} // namespace

CategorySeparator::CategorySeparator(wxWindow* parent) : Panel(parent, wxTAB_TRAVERSAL)
{
    // One pixel high; the width is left to the sizer.
    SetMinSize(wxSize(-1, 1));
    SetBackgroundColour(systemColour(ButtonShadow));
    SetToolTip(wxString());
}

// ---------------------------------------------------------------------------------------------

PropertyForm::PropertyForm(wxWindow* parent)
    : ScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL,
                     L"panel")
{
    SetBackgroundColour(systemColour(ButtonFace));
    SetForegroundColour(systemColour(ButtonText));
    m_noPropertiesLabel = new IconLabel(this, findIcon("info.png"), translate(L"No properties"));
    // Built once and kept for the form's whole life, so the label stays in it and is merely shown
    // or hidden.
    auto empty = std::make_unique<BoxSizer>(wxVERTICAL, FromDIP(GapDip));
    empty->Add(m_noPropertiesLabel, 0, wxEXPAND);
    empty->AddStretchSpacer(1);
    m_emptySizer = std::move(empty);
    m_noPropertiesLabel->Hide();

    m_labelFont = GetFont();
    // The cast cuts off the fraction: 10 points become 9.5 and then 9. The category font is copied
    // from this one, so headings have the same size and differ in weight.
    m_labelFont.SetPointSize(static_cast<int>(0.95 * GetFont().GetPointSize()));
    m_categoryFont = m_labelFont;
    m_categoryFont.SetNumericWeight(wxFONTWEIGHT_BOLD);
    m_noPropertiesLabel->label()->SetFont(m_categoryFont);

    wxScreenDC dc;
    dc.SetFont(defaultGuiFont());
    // A horizontal rate of 0 turns off sideways scrolling; one vertical step is a line of the
    // default font plus 8 pixels.
    SetScrollRate(0, dc.GetCharHeight() + 8);
    // Lets the form get its update events even when the application limits them to windows that
    // ask for them; updateState of the rows depends on these events.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    Bind(wxEVT_UPDATE_UI, &PropertyForm::onUpdateUI, this);
    Bind(kwxEVT_TOOLTIP_QUERY, &PropertyForm::onToolTipQuery, this);
}

PropertyForm::~PropertyForm()
{
    // Comes first so that a rebuilt signal during the teardown cannot start building rows in a
    // dying form.
    m_rebuiltConnection.disconnect();
    try {
        // When the form is destroyed in the middle of a build or teardown, destroyControls would
        // throw at its guard, so it is not called.
        if (!m_busy)
            destroyControls();
    } catch (...) {   // a destructor never throws; the windows go with the form anyway
    }
    // The window would otherwise delete its sizer in the base destructor, although a member owns
    // it.
    SetSizer(nullptr, false);
}

void PropertyForm::setModel(PropertyModel* model)
{
    Freeze();
    // Thaws on every way out, also when building throws; a missed Thaw would leave the form
    // without repainting.
    struct Thaw
    {
        wxWindow* w;
        ~Thaw() { w->Thaw(); }
    } thaw{this};
    m_rebuiltConnection.disconnect();
    // The old rows go while m_model still names the old model; only then is the new one stored and
    // listened to.
    destroyControls();
    m_model = model;
    if (model != nullptr) {
        installColours(*model);
        m_rebuiltConnection = model->rebuilt.connect(this, &PropertyForm::rebuild);
    }
    // With a null model this returns before any layout, leaving the form blank, without the "No
    // properties" label.
    buildControls();
}

void PropertyForm::rebuild()
{
    Freeze();
    struct Thaw
    {
        wxWindow* w;
        ~Thaw() { w->Thaw(); }
    } thaw{this};
    destroyControls();
    buildControls();
}

void PropertyForm::buildControls()
{
    // Creating an editor runs property code; if that leads back here, the guard throws instead of
    // letting two builds fill the same m_categories. Clear resets the flag also on an exception.
    if (m_busy)
        throw InternalException("PropertyForm::buildControls() guard");
    m_busy = true;
    struct Clear
    {
        bool& b;
        ~Clear() { b = false; }
    } clear{m_busy};
    PropertyModel* const model = m_model.get();
    if (model == nullptr)
        return;
    for (const FormPlanCategory& planned : formPlan(*model)) {
        auto category = std::make_unique<FormCategory>();
        category->model = model;
        auto* header = new Label(this, planned.heading);
        header->SetFont(m_categoryFont);
        header->SetToolTip(planned.heading);
        category->header = header;
        category->separator = new CategorySeparator(this);
        FormCategory& added = *category;
        // Stored before its rows exist, so that destroyRows finds the header, separator and
        // finished rows if a later row throws. The reference taken above stays valid, since moving
        // the unique_ptr does not move the category.
        m_categories.push_back(std::move(category));
        for (Property* property : planned.rows) {
            // Asked again before each row because planned.rows holds bare pointers, which do not
            // keep the properties alive.
            if (!m_model)
                break;
            added.rows.push_back(makeRow(*property));
        }
    }
    layoutControls();
}

std::unique_ptr<PropertyForm::FormRow> PropertyForm::makeRow(Property& property)
{
    auto row = std::make_unique<FormRow>();
    row->model = m_model.get();
    row->property = &property;
    String name = property.label();
    wxWindow* const editor = property.createEditor(m_model.get(), this);
    row->editor = editor;
    // A check box carries the property's label itself. The blank is not empty, so a label is still
    // made and the box stays in the right column; a property whose own label is empty gets no
    // label and its editor spans both columns.
    if (dynamic_cast<CheckBox*>(editor) != nullptr)
        name = L" ";
    const bool service = toolTipServiceActive();
    // While the tooltip service runs, no description is put on the label; onToolTipQuery looks it
    // up through the map when asked, so it is current at that moment.
    const String tip = service ? String() : property.description();
    if (!name.empty()) {
        auto* label = new Label(this, name);
        label->SetFont(m_labelFont);
        m_toolTipTargets[label] = &property;
        if (!service)
            label->SetToolTip(tip);
        row->labelColour = label->GetForegroundColour();
        row->label = label;
    }
    if (editor != nullptr) {
        m_toolTipTargets[editor] = &property;
        if (service && editor->GetToolTip() == nullptr)
            editor->SetToolTip(wxString());
        wxSize min = editor->GetMinSize();
        // Lowers a large minimum width to the cap but never raises one: -1, meaning no minimum,
        // stays -1.
        min.x = std::min(min.x, editor->FromDIP(EditorMinWidthDip));
        editor->SetMinSize(min);
        row->editorColour = editor->GetForegroundColour();
    }
    if (row->label && editor != nullptr)
        attachDragValueController(row->label.get(), editor);
    // Applies the state at once, so a disabled property does not look enabled until the first
    // update event. The colours to return to were saved above, before any greying.
    row->updateState();
    return row;
}

void PropertyForm::layoutControls()
{
    if (GetSizer() != nullptr)
        detachAll();
    if (m_categories.empty()) {
        // The model can be gone by now, and then the form stays blank instead of claiming that it
        // has no properties.
        if (m_model)
            m_noPropertiesLabel->Show();
        installSizer(m_emptySizer.get());
        return;
    }
    m_noPropertiesLabel->Hide();
    try {
        const int gap = FromDIP(GapDip);
        auto sizer = std::make_unique<wxGridBagSizer>(gap, gap);
        sizer->SetCols(2);
        sizer->AddGrowableCol(1, 1);
        // The window must let go of the old grid before the assignment below destroys it.
        SetSizer(nullptr, false);
        m_gridSizer = std::move(sizer);
        int row = 0;
        for (const auto& category : m_categories) {
            // The counter runs through all categories: with two rows in the first, its header is
            // at 0, the rows at 1 and 2, the separator at 3 and the next header at 4.
            m_gridSizer->Add(category->header.get(), wxGBPosition(row++, 0), wxGBSpan(1, 2), wxEXPAND | wxLEFT | wxRIGHT,
                             gap);
            for (const auto& r : category->rows) {
                if (onRowLaidOut)
                    onRowLaidOut();
                wxWindow* const editor = r->editor.get();
                if (r->label) {
                    m_gridSizer->Add(r->label.get(), wxGBPosition(row, 0), wxGBSpan(1, 1), wxALIGN_RIGHT | wxTOP,
                                     r->label->FromDIP(3));
                    if (editor != nullptr)
                        m_gridSizer->Add(editor, wxGBPosition(row, 1), wxGBSpan(1, 1), wxEXPAND | wxRIGHT, gap);
                } else if (editor != nullptr) {
                    m_gridSizer->Add(editor, wxGBPosition(row, 0), wxGBSpan(1, 2), wxEXPAND | wxLEFT | wxRIGHT, gap);
                }
                ++row;
            }
            m_gridSizer->Add(category->separator.get(), wxGBPosition(row++, 0), wxGBSpan(1, 2),
                             wxEXPAND | wxLEFT | wxRIGHT, gap);
        }
        wxScreenDC dc;
        dc.SetFont(m_labelFont);
        // A spacer one pixel high under the last separator keeps the label column as wide as the
        // sample text, even if all labels are shorter.
        m_gridSizer->Add(dc.GetTextExtent(LabelSampleText).x, 1, wxGBPosition(row, 0));
        installSizer(m_gridSizer.get());
    } catch (...) {
        // A half-laid-out form is not kept: the windows leave the sizer, are destroyed, and the
        // empty sizer takes over before the exception goes on to the caller.
        detachAll();
        destroyRows();
        installSizer(m_emptySizer.get());
        throw;
    }
}

void PropertyForm::installSizer(wxSizer* sizer)
{
    // False keeps the window from deleting the sizer it had, which a member still owns.
    SetSizer(sizer, false);
    updateMinSize();
    Layout();
}

void PropertyForm::updateMinSize()
{
    wxSizer* const sizer = GetSizer();
    const int sizerWidth = sizer != nullptr ? sizer->GetMinSize().x : 0;
    const wxSize min(formMinWidth(sizerWidth, FromDIP(MinWidthDip), wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this)),
                     -1);
    // Stops here when the width is unchanged, which spares the ancestors a new size calculation.
    if (min == GetMinSize())
        return;
    SetMinSize(min);
    // Ancestors cache their best sizes; without clearing them up to the top-level window, the next
    // layout would still use the old width.
    for (wxWindow* w = this; w != nullptr; w = w->GetParent()) {
        w->InvalidateBestSize();
        if (w->IsTopLevel())
            break;
    }
}

// A window can be in one sizer at a time, so the rows have to leave the old one before they are
// added to a new grid. The "No properties" label is not touched and remains in the empty sizer.
void PropertyForm::detachAll()
{
    SetSizer(nullptr, false);
    const auto detach = [](wxWindow* w) {
        if (w != nullptr && w->GetContainingSizer() != nullptr)
            w->GetContainingSizer()->Detach(w);
    };
    for (const auto& category : m_categories) {
        detach(category->header.get());
        detach(category->separator.get());
        for (const auto& r : category->rows) {
            detach(r->label.get());
            detach(r->editor.get());
        }
    }
}

void PropertyForm::destroyRows()
{
    m_toolTipTargets.clear();
    std::vector<std::unique_ptr<FormCategory>> categories;
    // Empties the member before the first window goes, so an event raised during the destruction
    // finds no rows instead of half-destroyed ones. The tooltip map is cleared first for the same
    // reason, as its keys are window pointers.
    categories.swap(m_categories);
    for (auto& category : categories) {
        for (auto& r : category->rows) {
            Property* const property = r->property.get();
            PropertyModel* const model = r->model.get();
            if (wxWindow* editor = r->editor.get()) {
                // The property made the editor and also takes it down, as long as it and its model
                // still exist; otherwise the window is destroyed directly.
                if (property != nullptr && model != nullptr)
                    property->destroyEditor(model, editor);
                else
                    editor->Destroy();
            }
            destroyWindow(r->label);
        }
        destroyWindow(category->header);
        destroyWindow(category->separator);
    }
}

void PropertyForm::destroyControls()
{
    if (m_busy)
        throw InternalException("PropertyForm::destroyControls() guard");
    m_busy = true;
    struct Clear
    {
        bool& b;
        ~Clear() { b = false; }
    } clear{m_busy};
    detachAll();
    destroyRows();
    m_noPropertiesLabel->Hide();
}

// Runs on each UI update event, so it compares with the look applied last and repaints only on a
// change. For a property that becomes inherited but stays enabled, only the editor turns grey.
void PropertyForm::FormRow::updateState()
{
    Property* const p = property.get();
    if (p == nullptr)
        return;
    const FormRowLook look = formRowLook(p->isEnabled(), p->isInherited(), p->isValueDimmed());
    if (look.labelGrey != labelDimmed) {
        labelDimmed = look.labelGrey;
        if (wxWindow* l = label.get()) {
            l->SetForegroundColour(labelDimmed ? systemColour(GrayText) : labelColour);
            l->Refresh();
        }
    }
    if (look.editorGrey != editorDimmed) {
        editorDimmed = look.editorGrey;
        if (wxWindow* e = editor.get()) {
            e->SetForegroundColour(editorDimmed ? systemColour(GrayText) : editorColour);
            e->Refresh();
        }
    }
    if (wxWindow* e = editor.get()) {
        // Asks the window itself instead of a stored flag, so a state changed elsewhere is put
        // right at the next update.
        if (e->IsEnabled() != look.editorEnabled)
            e->Enable(look.editorEnabled);
    }
}

void PropertyForm::onUpdateUI(wxUpdateUIEvent& event)
{
    event.Skip();
    for (const auto& category : m_categories)
        for (const auto& r : category->rows)
            r->updateState();
}

String PropertyForm::toolTipFor(wxWindow* window) const
{
    if (window == nullptr)
        return String();
    // A tooltip set on the window itself wins over the property's description.
    if (wxToolTip* tip = window->GetToolTip(); tip != nullptr && !tip->GetTip().empty())
        return tip->GetTip();
    const auto found = m_toolTipTargets.find(window);
    if (found == m_toolTipTargets.end() || !found->second)
        return String();
    return found->second->description();
}

void PropertyForm::onToolTipQuery(KwxToolTipQueryEvent& event)
{
    wxWindow* const window = event.window.get();
    const bool known = window != nullptr && (m_toolTipTargets.count(window) != 0 ||
                                             (window->GetToolTip() != nullptr && !window->GetToolTip()->GetTip().empty()));
    const String text = toolTipFor(window);
    // Skipping passes the query on to other handlers when the window is unknown here or has
    // nothing to say.
    if (!known || text.empty()) {
        event.Skip();
        return;
    }
    event.text = text;
}

void PropertyForm::focusFirstEditor()
{
    for (const auto& category : m_categories) {
        for (const auto& r : category->rows) {
            Property* const p = r->property.get();
            wxWindow* const editor = r->editor.get();
            // Passes over rows whose property or editor is gone, properties that are not editable
            // and editors that are mere selectable labels. If nothing is left, the focus stays
            // where it was.
            if (p != nullptr && editor != nullptr && p->isEditable() && dynamic_cast<LabelSelectable*>(editor) == nullptr) {
                editor->SetFocusFromKbd();
                return;
            }
        }
    }
}

} // namespace kelm::gui::wx
