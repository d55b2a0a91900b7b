#include "controls/channeleditors_calculatescalardialog.h"

#include "rules/channeleditors_scalingrules.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

double rememberedValue(const wchar_t* key, double fallback)
{
    kelm::ISettings* settings = kelm::applicationSettings();
    if (settings == nullptr)
        return fallback;
    bool ok = false;
    const double value = settings->value(kelm::String(key), kelm::Variant(fallback)).toDouble(&ok);
    return ok ? value : fallback;
}

void remember(const wchar_t* key, double value)
{
    if (kelm::ISettings* settings = kelm::applicationSettings())
        settings->setValue(kelm::String(key), kelm::Variant(value));
}

} // namespace

CalculateScalarDialog::CalculateScalarDialog(wxWindow* parent)
    : Dialog(parent, kelm::translate(L"Calculate Scaling Function"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_scaling.gainCode = ChannelScaling::GainPassThrough;
    auto* inputLabel = new gui::Label(this, kelm::translate(L"Input (X)"));
    auto* outputLabel = new gui::Label(this, kelm::translate(L"Output (Y)"));
    m_x1 = new gui::DoubleEdit(this, 0.0);
    m_y1 = new gui::DoubleEdit(this, 0.0);
    m_x2 = new gui::DoubleEdit(this, 1.0);
    m_y2 = new gui::DoubleEdit(this, 1.0);
    m_formula = new gui::Label(this, kelm::String());
    m_ok = gui::createOkButton(this);
    auto* cancel = gui::createCancelButton(this);

    const int s = gui::standardPadding();
    auto* grid = new wxFlexGridSizer(2, s, s);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableCol(1, 1);
    for (wxWindow* window : std::initializer_list<wxWindow*>{inputLabel, outputLabel, m_x1, m_y1, m_x2, m_y2})
        grid->Add(window, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxEXPAND);
    buttons->AddSpacer(s);
    buttons->Add(cancel, 0, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, s);
    column->Add(m_formula, 0, wxEXPAND | wxLEFT | wxRIGHT, s);
    column->AddStretchSpacer();
    column->Add(buttons, 0, wxEXPAND | wxALL, s);
    SetSizer(column);

    const auto& ids = app::helpIds().CalculateScalarDialog;
    gui::AssignHelpId(*ids.inputLabel, inputLabel);
    gui::AssignHelpId(*ids.outputLabel, outputLabel);
    gui::AssignHelpId(*ids.inputA, m_x1);
    gui::AssignHelpId(*ids.outputA, m_y1);
    gui::AssignHelpId(*ids.inputB, m_x2);
    gui::AssignHelpId(*ids.outputB, m_y2);
    gui::AssignHelpId(*ids.infoLabel, m_formula);
    gui::AssignHelpId(*ids.ok, m_ok);
    gui::AssignHelpId(*ids.cancel, cancel);

    for (gui::DoubleEdit* edit : {m_x1, m_y1, m_x2, m_y2})
        edit->valueChanged.connect(this, [this](double) { onPointChanged(); });

    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    Centre();
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.loadFromApp();
}

CalculateScalarDialog::~CalculateScalarDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.saveToApp();
}

void CalculateScalarDialog::setScaling(const ChannelScaling& scaling)
{
    const kelm::ScopedFlag updating(m_updating);
    m_scaling.gainCode = scaling.gainCode;
    m_scaling.isSigned = scaling.isSigned;
    m_scaling.multiplier = scaling.multiplier;
    m_scaling.offset = scaling.offset;
    m_scaling.reciprocal = scaling.reciprocal;
    const double x1 = m_scaling.reciprocal ? rememberedValue(ReciprocalFirstKey, 1.0) : rememberedValue(LinearFirstKey, 0.0);
    const double x2 =
        m_scaling.reciprocal ? rememberedValue(ReciprocalSecondKey, 2.0) : rememberedValue(LinearSecondKey, 1.0);
    m_x1->setValue(x1);
    m_x2->setValue(x2);
    m_y1->setValue(m_scaling.applyLinear(x1));
    m_y2->setValue(m_scaling.applyLinear(x2));
    updateFormula();
}

void CalculateScalarDialog::onPointChanged()
{
    if (m_updating)
        return;
    const channeleditors::GainOffset result = channeleditors::scalingThroughPoints(
        m_x1->number(), m_y1->number(), m_x2->number(), m_y2->number(), m_scaling.reciprocal, m_scaling.offset);
    m_scaling.multiplier = result.gain;
    m_scaling.offset = result.offset;
    updateFormula();
}

void CalculateScalarDialog::updateFormula()
{
    const kelm::String formula =
        channeleditors::scalingFormulaText(m_scaling.multiplier, m_scaling.offset, m_scaling.reciprocal);
    m_formula->SetLabel(formula.empty() ? kelm::translate(L"Invalid Scaling") : formula);
    m_ok->Enable(!formula.empty());
}

void CalculateScalarDialog::accept()
{
    remember(m_scaling.reciprocal ? ReciprocalFirstKey : LinearFirstKey, m_x1->number());
    remember(m_scaling.reciprocal ? ReciprocalSecondKey : LinearSecondKey, m_x2->number());
    endDialog(okId());
}
