/*
 * Lets the user set how a graphic is scaled, offset and backed for a target size, and returns
 * those settings without changing the graphic. The controls hold the options: state() reads them
 * together with the target size, and both the preview and the result are made from it through
 * settings(). Changes arrive in onOptionChanged or onScaleChanged, and m_updating makes both
 * ignore changes raised while one is being handled. The order of use is the one in
 * runResizeDialog: construct, setSource, show, then read the settings while the dialog still
 * exists.
 */
#include "dialogs/images_resizedialog.h"

#include "settings_usersettings.h"

#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/colours/kelm_gui_wx_colourpicker.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_zoomcontrols.h"
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <utility>

namespace images {

namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* GeometryKey = L"GraphicResizeDialog/geometry";

// One renderer is shared by all dialogs and created on first use. It is returned by reference so
// that setPreviewRenderer can replace it in place.
GraphicResizeDialog::PreviewRenderer& previewRenderer()
{
    static GraphicResizeDialog::PreviewRenderer renderer;
    return renderer;
}

// The preview as the settings render it; what cannot be rendered shows nothing.
wxBitmap renderPreview(const GraphicResizeSettings& settings, const wxBitmap& source)
{
    // As long as no renderer has been set the test is false and the settings render the bitmap
    // themselves.
    if (const GraphicResizeDialog::PreviewRenderer& renderer = previewRenderer())
        return renderer(settings, source);
    return settings.render(source);
}

// Sets the flag for the lifetime of the guard and gives back what it was.
class Updating
{
public:
    // The old value is taken in the initialiser list, before the body sets the flag.
    explicit Updating(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    // Restoring the old value rather than false lets guards nest: an inner one puts back true, the
    // outermost false. It also runs when an exception leaves the handler.
    ~Updating() { m_flag = m_before; }
    // A copy would write the flag back a second time, at the end of its own lifetime.
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

} // namespace

// Returns the previous renderer so that the caller can put it back later; passing an empty one
// brings back the settings' own rendering.
GraphicResizeDialog::PreviewRenderer GraphicResizeDialog::setPreviewRenderer(PreviewRenderer renderer)
{
    return std::exchange(previewRenderer(), std::move(renderer));
}

// Builds the controls without a graphic or target size. Both come from setSource, which also draws
// the first preview.
GraphicResizeDialog::GraphicResizeDialog(wxWindow* parent, const kelm::String& title)
    : gui::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Starting values come from a default state, so the controls and the rules in
    // ResizeDialogState share one set of defaults.
    const ResizeDialogState defaults;
    const int padding = gui::standardPadding();

    auto* options = new gui::LabelDivider(this, kelm::translate(L"Options"));
    m_autoFit = new gui::CheckBox(this, kelm::translate(L"Auto Fit"));
    m_autoFit->SetValue(defaults.autoFit);
    m_maintainAspectRatio = new gui::CheckBox(this, kelm::translate(L"Maintain Aspect Ratio"));
    m_maintainAspectRatio->SetValue(defaults.maintainAspectRatio);

    auto* labelScaleX = new gui::Label(this, kelm::translate(L"Scale X"));
    m_scaleX = new gui::SpinBoxDouble(this, ResizeScaleMinimum, ResizeScaleMaximum, defaults.scaleX, ResizeScaleStep);
    auto* labelScaleY = new gui::Label(this, kelm::translate(L"Scale Y"));
    m_scaleY = new gui::SpinBoxDouble(this, ResizeScaleMinimum, ResizeScaleMaximum, defaults.scaleY, ResizeScaleStep);
    auto* labelOffsetX = new gui::Label(this, kelm::translate(L"Offset X"));
    m_offsetX =
        new gui::SpinBoxDouble(this, ResizeOffsetMinimum, ResizeOffsetMaximum, defaults.offsetX, ResizeOffsetStep);
    auto* labelOffsetY = new gui::Label(this, kelm::translate(L"Offset Y"));
    m_offsetY =
        new gui::SpinBoxDouble(this, ResizeOffsetMinimum, ResizeOffsetMaximum, defaults.offsetY, ResizeOffsetStep);
    auto* labelBackground = new gui::Label(this, kelm::translate(L"Background Colour"));
    m_background = new gui::ColourPicker(this);
    m_background->setColour(gui::SmartColour(defaults.background));
    m_background->SetMinSize(wxSize(gui::dpiScale(this, 240), -1));
    m_transparent = new gui::CheckBox(this, kelm::translate(L"Transparent"));
    m_transparent->SetValue(defaults.transparent);

    auto* previewHeading = new gui::LabelDivider(this, kelm::translate(L"Preview"));
    m_preview = new gui::ZoomedBitmapView(this, 0);
    m_zoom = new gui::ZoomControls(this);
    m_zoom->setTarget(m_preview);

    gui::Button* ok = gui::createOkButton(this);
    gui::Button* cancel = gui::createCancelButton(this);

    // The columns are label, field, label, field; only the two field columns grow, so extra width
    // goes to the inputs.
    auto* grid = new wxFlexGridSizer(4, padding, padding);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    const auto label = wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL;
    grid->Add(labelScaleX, 0, label);
    grid->Add(m_scaleX, 1, wxEXPAND);
    grid->Add(labelScaleY, 0, label);
    grid->Add(m_scaleY, 1, wxEXPAND);
    grid->Add(labelOffsetX, 0, label);
    grid->Add(m_offsetX, 1, wxEXPAND);
    grid->Add(labelOffsetY, 0, label);
    grid->Add(m_offsetY, 1, wxEXPAND);
    grid->Add(labelBackground, 0, label);
    grid->Add(m_background, 1, wxEXPAND);
    // An empty cell fills the third column, which puts the Transparent box in the fourth, below
    // the Y fields.
    grid->AddSpacer(0);
    grid->Add(m_transparent, 0, wxALIGN_CENTRE_VERTICAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, padding);
    buttons->Add(cancel);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_autoFit, 0, wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_maintainAspectRatio, 0, wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(grid, 0, wxEXPAND | wxALL, padding);
    sizer->Add(previewHeading, 0, wxEXPAND | wxLEFT | wxRIGHT, padding);
    sizer->Add(m_preview, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_zoom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, padding);
    SetSizer(sizer);

    gui::AssignHelpId("GraphicResizeDialog/optionsBox", options);
    gui::AssignHelpId("GraphicResizeDialog/autoFit", m_autoFit);
    gui::AssignHelpId("GraphicResizeDialog/maintainAspectRatio", m_maintainAspectRatio);
    gui::AssignHelpId("GraphicResizeDialog/labelScaleX", labelScaleX);
    gui::AssignHelpId("GraphicResizeDialog/scaleX", m_scaleX);
    gui::AssignHelpId("GraphicResizeDialog/labelScaleY", labelScaleY);
    gui::AssignHelpId("GraphicResizeDialog/scaleY", m_scaleY);
    gui::AssignHelpId("GraphicResizeDialog/labelOffsetX", labelOffsetX);
    gui::AssignHelpId("GraphicResizeDialog/offsetX", m_offsetX);
    gui::AssignHelpId("GraphicResizeDialog/labelOffsetY", labelOffsetY);
    gui::AssignHelpId("GraphicResizeDialog/offsetY", m_offsetY);
    gui::AssignHelpId("GraphicResizeDialog/labelBackgroundColour", labelBackground);
    gui::AssignHelpId("GraphicResizeDialog/backgroundColour", m_background);
    gui::AssignHelpId("GraphicResizeDialog/backgroundTransparent", m_transparent);
    gui::AssignHelpId("GraphicResizeDialog/previewBox", previewHeading);
    gui::AssignHelpId("GraphicResizeDialog/previewWindow", m_preview);
    gui::AssignHelpId("GraphicResizeDialog/previewZoom", m_zoom);
    gui::AssignHelpId("GraphicResizeDialog/ok", ok);
    gui::AssignHelpId("GraphicResizeDialog/cancel", cancel);

    // The handlers are connected only after the controls have their defaults, so setting those
    // does not run them.
    m_autoFit->toggled.connect(this, [this](bool) { onOptionChanged(); });
    m_maintainAspectRatio->toggled.connect(this, [this](bool) { onOptionChanged(); });
    m_transparent->toggled.connect(this, [this](bool) { onOptionChanged(); });
    m_background->colourChanged.connect(this, [this](const gui::SmartColour&) { onOptionChanged(); });
    m_offsetX->valueChanged.connect(this, [this](double) { onOptionChanged(); });
    m_offsetY->valueChanged.connect(this, [this](double) { onOptionChanged(); });
    // The scales have their own handler because a change to one can change the other; the argument
    // tells which box was edited, true for X.
    m_scaleX->valueChanged.connect(this, [this](double) { onScaleChanged(true); });
    m_scaleY->valueChanged.connect(this, [this](double) { onScaleChanged(false); });

    // No handler has run yet, so the enabling that fits the defaults must be applied here.
    updateEnabling();
    SetSize(gui::dpiScaleSize(this, wxSize(640, 700)));
    Centre();
    m_settings.add(geometrySetting(GeometryKey));
    // Stored geometry is loaded last, otherwise the default size and centring would overwrite it.
    m_settings.load(UserSettings::instance());
}

GraphicResizeDialog::~GraphicResizeDialog()
{
    // The geometry is kept after cancel as well as after OK.
    m_settings.save(UserSettings::instance());
}

// Sets what the preview shows and the size the settings aim at. The shared pointer keeps the setup
// alive as long as the dialog holds it, while the graphic is only guarded and is checked for null
// at each preview.
void GraphicResizeDialog::setSource(const kelm::GuardedPtr<Graphic>& source, std::shared_ptr<Setup> setup,
                                    const wxSize& target)
{
    m_source = source;
    m_setup = std::move(setup);
    m_targetWidth = target.x;
    m_targetHeight = target.y;
    updatePreview();
}

// Builds a fresh snapshot from the controls on each call, so there is no second copy of the
// options to keep in step with them.
ResizeDialogState GraphicResizeDialog::state() const
{
    ResizeDialogState state;
    state.autoFit = m_autoFit->GetValue();
    state.maintainAspectRatio = m_maintainAspectRatio->GetValue();
    state.scaleX = m_scaleX->value();
    state.scaleY = m_scaleY->value();
    state.offsetX = m_offsetX->value();
    state.offsetY = m_offsetY->value();
    state.background = m_background->colour().colour();
    state.transparent = m_transparent->GetValue();
    // The target size has no control of its own; it is whatever setSource was last given.
    state.targetWidth = m_targetWidth;
    state.targetHeight = m_targetHeight;
    return state;
}

GraphicResizeSettings GraphicResizeDialog::settings() const
{
    return state().settings();
}

void GraphicResizeDialog::onOptionChanged()
{
    // A handler that writes to a control can raise that control's change signal; such a nested
    // call ends here.
    if (m_updating)
        return;
    const Updating updating(m_updating);
    updateEnabling();
    updatePreview();
}

// Carries an edited scale over to the other box by the rules of ResizeDialogState, then refreshes
// the dialog as any other option does.
void GraphicResizeDialog::onScaleChanged(bool scaleX)
{
    if (m_updating)
        return;
    // The guard must stand before the setValue calls below: without it a change of X would set Y,
    // whose signal would set X again.
    const Updating updating(m_updating);
    // The snapshot already holds the edited scale, but still the old value of the other one.
    ResizeDialogState coupled = state();
    if (scaleX) {
        coupled.setScaleX(m_scaleX->value());
        // Only the other box is written, so the one the user is typing in is left alone.
        m_scaleY->setValue(coupled.scaleY);
    } else {
        coupled.setScaleY(m_scaleY->value());
        m_scaleX->setValue(coupled.scaleX);
    }
    updateEnabling();
    updatePreview();
}

// Scales and offsets are switched by separate rules of the state, so one pair can be enabled while
// the other is not.
void GraphicResizeDialog::updateEnabling()
{
    const ResizeDialogState now = state();
    m_scaleX->Enable(now.scalesEnabled());
    m_scaleY->Enable(now.scalesEnabled());
    m_offsetX->Enable(now.offsetsEnabled());
    m_offsetY->Enable(now.offsetsEnabled());
}

void GraphicResizeDialog::updatePreview()
{
    const Graphic* const source = m_source.get();
    // The graphic is null before setSource and may also go away while the dialog is open; an
    // invalid bitmap then clears the preview.
    if (source == nullptr) {
        m_preview->setBitmap(wxBitmap());
        return;
    }
    // The busy cursor lasts until the function returns and so covers the rendering.
    const wxBusyCursor busy;
    m_preview->setBitmap(renderPreview(settings(), source->bitmap()));
}

// Any way of closing other than OK gives nullopt, so the caller can tell a cancel from unchanged
// settings.
std::optional<GraphicResizeSettings> runResizeDialog(wxWindow* parent, const kelm::String& title,
                                                     const kelm::GuardedPtr<Graphic>& graphic,
                                                     std::shared_ptr<Setup> setup, const wxSize& target)
{
    GraphicResizeDialog dialog(parent, title);
    {
        // The inner block ends the busy cursor before the modal loop starts; otherwise it would
        // stay while the user works in the dialog.
        const wxBusyCursor busy;
        dialog.setSource(graphic, std::move(setup), target);
    }
    if (gui::presentModal(dialog) != GraphicResizeDialog::OkId)
        return std::nullopt;
    // The settings are read from the controls, so this must happen before dialog is destroyed at
    // the end of the function.
    return dialog.settings();
}

std::optional<GraphicResizeSettings> ResizeDialogPrompt::askResize(wxWindow* parent, const Graphic& graphic,
                                                                   Setup& setup, const wxSize& targetSize)
{
    // The guarded pointer takes a non-const graphic, hence the cast; the preview only reads its
    // bitmap through a const pointer. shared_from_this requires that the setup is already owned by
    // a shared pointer.
    return runResizeDialog(parent, kelm::translate(L"Resize Graphic for Selector"),
                           kelm::GuardedPtr<Graphic>(const_cast<Graphic*>(&graphic)), setup.shared_from_this(),
                           targetSize);
}

} // namespace images
