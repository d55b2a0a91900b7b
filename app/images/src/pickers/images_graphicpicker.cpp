/*
 * Keeps the one graphic source a picker holds and shows it. The dialog, a loaded file and the
 * Clear button end in the virtual setSource followed by the changed signal, while setSource and
 * setGraphic called from code stop before the signal. The base's setSource stores the source and
 * listens to its setup item; an event from that item runs setSource again, so the derived pickers
 * redraw in one place. Their overrides call the base first and then read the stored source back.
 * Until setSetup has supplied a setup, choosing and opening return without doing anything.
 */
#include "pickers/images_graphicpicker.h"

#include "dialogs/images_graphicload.h"
#include "dialogs/images_imagefiledialogs.h"
#include "dialogs/images_pickerdialog.h"
#include "dialogs/images_resizedialog.h"
#include "drawing/images_graphicpreview.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <exception>
#include <utility>

namespace images {

namespace gui = kelm::gui::wx;

namespace {

gui::Button* iconButton(wxWindow* parent, const char* icon, const wchar_t* tip)
{
    auto* button = new gui::Button(parent, gui::findIcon(icon), kelm::String());
    button->SetToolTip(kelm::translate(tip));
    return button;
}

constexpr int PreviewBackground = 5;

} // namespace

// ---- GraphicPickerBase ----

GraphicPickerBase::GraphicPickerBase(wxWindow* parent)
    : gui::Panel(parent, gui::Panel::DefaultStyle), m_source(GraphicSource::nullSource())
{
    // The buttons are only created here. The derived constructors place them in a sizer and call
    // updateButtons themselves, because a virtual call from this constructor would not reach their
    // overrides.
    m_reload = iconButton(this, "update.png", L"Reload");
    m_open = iconButton(this, "folder-open.png", L"Open");
    m_clear = iconButton(this, "cross.png", L"Clear");
    m_reload->clicked.connect(this, [this] { reloadGraphic(); });
    m_open->clicked.connect(this, [this] { openFile(); });
    m_clear->clicked.connect(this, [this] { clearSource(); });
}

GraphicPickerBase::~GraphicPickerBase()
{
    // The item was given a plain pointer to this picker and can outlive it, so the registration
    // has to end here.
    listenTo(nullptr);
}

void GraphicPickerBase::listenTo(kelm::RCPtr<SetupItem> item)
{
    // Registering again while the item delivers its events would reach this picker again in
    // the same delivery.
    if (item == m_listened)
        return;
    // m_listened is a counted reference, so the old item still exists here even if its source is
    // already gone.
    if (m_listened)
        m_listened->removeListener(this);
    m_listened = std::move(item);
    if (m_listened)
        m_listened->addListener(this);
}

void GraphicPickerBase::setSetup(std::shared_ptr<Setup> setup, GraphicSourceModel* model)
{
    m_model = nullptr;
    setSource(nullptr);
    m_setup = std::move(setup);
    // With a null setup the model stays null whatever was passed as model, and updateButtons then
    // disables the controls.
    if (m_setup)
        m_model = model != nullptr ? model : graphicModelOf(*m_setup);
    updateButtons();
}

void GraphicPickerBase::setSource(const kelm::GuardedPtr<GraphicSource>& source)
{
    // An empty argument is replaced before it is stored, so callers can pass nullptr to mean
    // "nothing chosen".
    m_source = source ? source : GraphicSource::nullSource();
    GraphicSource* const live = m_source.get();
    listenTo(live != nullptr ? live->item() : kelm::RCPtr<SetupItem>());
}

void GraphicPickerBase::showMultipleValues() {}

void GraphicPickerBase::setSourceAndNotify(const kelm::GuardedPtr<GraphicSource>& source)
{
    setSource(source);
    // Emits the stored source, not the argument: for an empty argument the receivers get the null
    // source. The picker already shows the new choice when they run.
    changed.emit(m_source);
}

kelm::GuardedPtr<Graphic> GraphicPickerBase::currentGraphic() const
{
    GraphicSource* const source = m_source.get();
    return source != nullptr ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
}

void GraphicPickerBase::setGraphic(const kelm::GuardedPtr<Graphic>& graphic)
{
    GraphicSourceModel* const model = m_model.get();
    if (model == nullptr)
        return;
    const Graphic* const live = graphic.get();
    // The match is by file path and not by object identity, so the graphic passed in need not be
    // the very object the model holds.
    const kelm::ModelIndex index = live != nullptr ? model->indexOfName(live->file().path) : kelm::ModelIndex();
    setSource(index.isValid() ? model->sourceAt(index.row()) : kelm::GuardedPtr<GraphicSource>());
}

void GraphicPickerBase::clearSource()
{
    if (m_source.get() == GraphicSource::nullSource().get())
        return;
    setSource(nullptr);
    changed.emit(m_source);
}

void GraphicPickerBase::chooseFromDialog()
{
    GraphicSourceModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // Other events run during the modal dialog and may destroy the picker. self tells afterwards
    // whether it still exists before the choice is stored.
    const kelm::GuardedPtr<GraphicPickerBase> self(this);
    kelm::GuardedPtr<GraphicSource> chosen;
    {
        // The block destroys the dialog before changed is emitted, so the choice is copied out of
        // it first.
        GraphicPickerDialog dialog(this, *model, kelm::translate(L"Select Graphic"), m_sizeFilter);
        dialog.selectSource(m_source.get());
        if (gui::presentModal(dialog) == GraphicPickerDialog::OkId)
            chosen = dialog.chosenSource();
    }
    if (self && chosen)
        setSourceAndNotify(chosen);
}

void GraphicPickerBase::openFile()
{
    if (!m_setup)
        return;
    const GraphicSource* const source = m_source.get();
    const kelm::String path = openImageFileDialog(source != nullptr ? source->fullName() : kelm::String(), this);
    // An empty path means that no file was picked; the choice then stays as it was.
    if (!path.empty())
        guarded([this, &path] { loadFile(path); });
}

void GraphicPickerBase::reloadGraphic()
{
    // The reload works on the graphic behind the current choice. The choice itself stays, and
    // changed is not emitted from here.
    const kelm::GuardedPtr<Graphic> graphic = currentGraphic();
    if (Graphic* const live = graphic.get())
        guarded([this, live] { reloadGraphicFromSource(*live, this); });
}

void GraphicPickerBase::updateButtons()
{
    const bool enabled = m_model.get() != nullptr;
    m_reload->Enable(enabled);
    m_open->Enable(enabled);
    m_clear->Enable(enabled);
}

void GraphicPickerBase::loadFile(const kelm::String& path)
{
    // The local reference keeps the setup alive through the resize dialog, even if setSetup
    // replaces m_setup meanwhile.
    const std::shared_ptr<Setup> setup = m_setup;
    if (!setup)
        return;
    // Looked up before the file is read, so opening a file the setup already has selects the
    // existing graphic and adds no second one.
    if (const kelm::GuardedPtr<GraphicSource> existing = setup->findGraphic(path)) {
        setSourceAndNotify(existing);
        return;
    }
    GraphicModel* const graphics = graphicModelOf(*setup);
    if (graphics == nullptr)
        return;
    // Exceptions from reading the file leave this method; openFile catches them by calling it
    // through guarded. The busy cursor ends with the block, before a dialog can open.
    std::unique_ptr<Graphic> temporary;
    {
        const wxBusyCursor busy;
        temporary = Graphic::temporaryFromFile(path);
    }
    const DisplayDefinition& display = setup->displayDefinition();
    const wxSize screen(static_cast<int>(display.width), static_cast<int>(display.height));
    // One side that is too large is enough. On a 1920 x 1080 screen an 800 x 1200 picture goes to
    // the resize dialog because of its height, while one of exactly 1920 x 1080 is added unscaled.
    if (temporary->size().x > screen.x || temporary->size().y > screen.y) {
        const kelm::GuardedPtr<GraphicPickerBase> self(this);
        const std::optional<GraphicResizeSettings> settings =
            runResizeDialog(this, kelm::translate(L"Resize to fit screen"), kelm::GuardedPtr<Graphic>(temporary.get()),
                            setup, screen);
        // On cancel the temporary graphic is dropped with its unique_ptr; nothing has been added
        // to the setup yet.
        if (!self || !settings)
            return;
        kelm::GuardedPtr<GraphicSource> rescaled;
        {
            const wxBusyCursor busy;
            // The copy is rendered from the temporary graphic, which itself is never added.
            GraphicSourceFile original(std::move(temporary));
            rescaled = graphics->addRescaledGraphic(*settings, kelm::GuardedPtr<GraphicSource>(&original));
        }
        setSourceAndNotify(rescaled);
        return;
    }
    setSourceAndNotify(graphics->addTemporaryGraphic(std::move(temporary)));
}

void GraphicPickerBase::guarded(const std::function<void()>& action)
{
    // The handlers only pick the text. The box opens after the exception has been dealt with, so
    // its event loop does not run inside a catch block.
    kelm::String message;
    try {
        action();
        return;
    } catch (const kelm::Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = kelm::String::fromUtf8(e.what());
    } catch (...) {
        message = kelm::translate(L"Unspecified Exception");
    }
    gui::msgbox::showErrorBox(message, this);
}

void GraphicPickerBase::onSetupNodeEvent(const SetupNodeEvent& /*event*/)
{
    // A copy, since setSource assigns m_source while its parameter is a reference. The event's
    // kind is not examined: any event refreshes the source and shows it again, without changed.
    const kelm::GuardedPtr<GraphicSource> source = m_source;
    if (GraphicSource* const live = source.get())
        live->refresh();
    setSource(source);
}

// ---- GraphicPicker ----

GraphicPicker::GraphicPicker(wxWindow* parent, long style) : GraphicPickerBase(parent)
{
    m_edit = new gui::ButtonEdit(this, kelm::String(), kelm::String(L"..."), style);
    m_edit->edit->SetEditable(false);
    m_edit->button->clicked.connect(this, [this] { chooseFromDialog(); });
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_edit, 1, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(reloadButton(), 0, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(openButton(), 0, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(clearButton(), 0, wxALIGN_CENTRE_VERTICAL);
    SetSizer(sizer);
    // No model is set yet, so the picker starts disabled.
    updateButtons();
}

void GraphicPicker::setSource(const kelm::GuardedPtr<GraphicSource>& source)
{
    GraphicPickerBase::setSource(source);
    // Read back from the base, which has put the null source in place of an empty argument.
    const GraphicSource* const live = this->source().get();
    m_edit->setValue(live != nullptr ? live->name() : kelm::String());
}

void GraphicPicker::showMultipleValues()
{
    // Only the text changes; source() still returns the last source set, and the next setSource
    // overwrites the marker.
    m_edit->setValue(kelm::translate(L"{Multiple}"));
}

void GraphicPicker::updateButtons()
{
    GraphicPickerBase::updateButtons();
    const bool enabled = sourceModel() != nullptr;
    m_edit->Enable(enabled);
}

kelm::String GraphicPicker::text() const
{
    // While the edited objects differ this is the "{Multiple}" marker, not the name of a source.
    return m_edit->text();
}

// ---- GraphicPickerLarge ----

GraphicPickerLarge::GraphicPickerLarge(wxWindow* parent) : GraphicPickerBase(parent)
{
    m_preview = new gui::Panel(this, gui::Panel::DefaultStyle);
    m_preview->enableThemedBorder(true);
    m_preview->setBackgroundColour(gui::SmartColour(PreviewBackground));
    m_preview->setPaintHandler(this, [](void* context, wxDC& dc) {
        auto* picker = static_cast<GraphicPickerLarge*>(context);
        // Leaves the outermost pixel on each side to the border: a client area of 100 x 80 gives a
        // 98 x 78 rectangle at (1, 1).
        const wxRect inside = wxRect(picker->m_preview->GetClientSize()).Deflate(1);
        dc.SetBrush(wxBrush(picker->m_preview->backgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(inside);
        dc.SetTextForeground(gui::systemColour(8));
        drawGraphicPreview(dc, picker->currentGraphic(), inside);
    });
    m_preview->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
        if (sourceModel() != nullptr)
            chooseFromDialog();
    });
    m_select = iconButton(this, "more-horiz.png", L"Select Graphic");
    m_select->clicked.connect(this, [this] { chooseFromDialog(); });

    const int padding = gui::standardPadding();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_select);
    column->Add(reloadButton());
    column->Add(openButton());
    column->Add(clearButton());
    column->AddStretchSpacer();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_preview, 1, wxEXPAND | wxRIGHT, padding);
    sizer->Add(column, 0, wxEXPAND);
    SetSizer(sizer);
    // Makes room for the four stacked buttons plus some padding: with a padding of 5 and a button
    // height of 24 the minimum is 4 * 29 = 116. The width of -1 sets no minimum.
    SetMinSize(wxSize(-1, 4 * (padding + m_select->GetBestSize().y)));
    setPaintHandler(this, [](void* context, wxDC& dc) { static_cast<GraphicPickerLarge*>(context)->paintBackground(dc); });
    updateButtons();
}

void GraphicPickerLarge::setSource(const kelm::GuardedPtr<GraphicSource>& source)
{
    GraphicPickerBase::setSource(source);
    // Refresh only requests a repaint. The paint handler asks currentGraphic() when it runs, so
    // the base must have stored the source by then.
    m_preview->Refresh();
}

void GraphicPickerLarge::showMultipleValues()
{
    m_preview->Refresh();
}

void GraphicPickerLarge::updateButtons()
{
    GraphicPickerBase::updateButtons();
    const bool enabled = sourceModel() != nullptr;
    m_select->Enable(enabled);
    // A disabled window gets no mouse input, so this also turns off the double-click.
    m_preview->Enable(enabled);
}

wxRect GraphicPickerLarge::previewRectangle() const
{
    return wxRect(m_preview->GetPosition(), m_preview->GetSize());
}

void GraphicPickerLarge::paintBackground(wxDC& dc)
{
    // GTK has no themed parent background to ask for: the parent's colour stands in for it.
    const wxColour previewColour = m_preview->backgroundColour();
    dc.SetBackground(wxBrush(previewColour));
    wxWindow* const parent = GetParent();
    dc.SetBrush(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(GetClientSize()));
    dc.SetBrush(wxBrush(previewColour));
    // Has to come second, because the rectangle before it covers the whole client area, the
    // preview's place included.
    dc.DrawRectangle(previewRectangle());
}

} // namespace images
