/*
 * Shows where a font is used and leads from a row to its item. The grid's activated signal calls
 * activateRow, which checks the row and the item and passes the item to showSetupItemInFrame; that
 * prefers an installed shower to the main frame.
 */
#include "fonts/setuppanels_fontlocationdialog.h"

#include "frame/mainframe_appmainframe.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <wx/sizer.h>

#include <utility>

namespace {

constexpr int Width = 400;
constexpr int Height = 600;

SetupItemShower& installedShower()
{
    static SetupItemShower shower;
    return shower;
}

} // namespace

SetupItemShower setSetupItemShower(SetupItemShower shower)
{
    // Handing back the previous shower lets a caller restore it afterwards.
    return std::exchange(installedShower(), std::move(shower));
}

bool showSetupItemInFrame(const kelm::RCPtr<SetupItem>& item)
{
    if (const SetupItemShower& shower = installedShower())
        return shower(item);
    AppMainFrame* const frame = AppMainFrame::instance();
    // Without a main frame the answer is false, as nothing was shown.
    return frame != nullptr && frame->showSetupItem(item);
}

FontLocationDialog::FontLocationDialog(wxWindow* parent, const kelm::String& title,
                                       std::shared_ptr<FontLocationModel> locations)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"FontLocationDialog"),
      m_locations(std::move(locations))
{
    m_grid = new kelm::gui::wx::ModelGrid(this);   // the dialog's child
    m_grid->setStretchLastColumn(true);
    m_grid->setModel(m_locations.get());
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(kelm::gui::wx::dpiScaleSize(this, wxSize(Width, Height)));
    Centre();
    m_grid->activated.connect(this, [this](const kelm::ModelIndex& index) { activateRow(index.row()); });
}

FontLocationDialog::~FontLocationDialog()
{
    // The grid is a child and goes after the dialog's members.
    m_grid->setModel(nullptr);
}

void FontLocationDialog::activateRow(int row)
{
    if (!m_locations || row < 0 || row >= m_locations->rowCount())
        return;
    // A counted reference of its own keeps the item alive even if showing it changes the list.
    const kelm::RCPtr<SetupItem> item = m_locations->rowAt(row).second.item;
    if (!item || !item->isAttached())
        return;
    showSetupItemInFrame(item);
}
