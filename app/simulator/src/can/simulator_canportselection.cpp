#include "can/simulator_canportselection.h"

#include "can/setup_canportsettings.h"
#include "document/setup_node.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modelselection.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {

// A connection without a speed code runs at 1 Mbit/s.
constexpr std::uint8_t DefaultSpeedCode = 2;
constexpr std::uint32_t FallbackBitRate = 1000000;

} // namespace

std::uint32_t canBusBitRate(Setup& setup, std::size_t bus)
{
    std::uint8_t code = DefaultSpeedCode;
    if (const kelm::RCPtr<SetupItem> connection = canPortItem(setup, static_cast<int>(bus)))
        code = connection->storedValueTP<std::uint8_t>(VID_CONNECTION).value_or(DefaultSpeedCode);
    if (const std::uint32_t rate = canBitRateOfCode(code); rate != 0)
        return rate;
    kelm::gui::wx::msgbox::showErrorBox(kelm::translate(L"CAN rate not supported, using 1Mbit/sec"));
    return FallbackBitRate;
}

kelm::CanBitTiming canBusTiming(Setup& setup, std::size_t bus)
{
    return kelm::CanBitTiming::classic(canBusBitRate(setup, bus));
}

SimCanPortDialog::SimCanPortDialog(wxWindow* parent)
    : Dialog(parent, kelm::translate(L"Select CAN Port"),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, L"SelectCanPort")
{
    m_model.refresh({});
    m_grid = new kelm::gui::wx::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->setModel(&m_model);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SetSize(kelm::gui::wx::dpiScaleSize(this, wxSize(InitialWidth, InitialHeight)));
}

SimCanPortDialog::~SimCanPortDialog()
{
    // The grid is a child window and outlives the model, a member.
    m_grid->setModel(nullptr);
}

kelm::CanPortID SimCanPortDialog::currentRecord()
{
    const kelm::ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return {};
    const kelm::ModelIndex current = selection.current().isValid() ? selection.current() : selection.at(0);
    const int row = current.row();
    if (row < 0 || row >= static_cast<int>(m_model.rows().size()))
        return {};
    return m_model.rows()[static_cast<std::size_t>(row)];
}

kelm::RefCountedGuardedPtr<kelm::CanPort> SimCanPortDialog::createChosenPort()
{
    const kelm::CanPortID record = currentRecord();
    if (!record.valid())
        return {};
    kelm::RefCountedGuardedPtr<kelm::CanPort> port = record.createPort();
    if (!port)
        kelm::gui::wx::msgbox::showErrorBox(kelm::translate(L"Failed to create port"));
    return port;
}

kelm::RefCountedGuardedPtr<kelm::CanPort> selectCanPort(wxWindow* parent)
{
    SimCanPortDialog dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.createChosenPort();
}
