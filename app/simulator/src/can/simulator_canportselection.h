// Choosing and opening a real CAN adapter for a simulated bus: the bus's bit rate from the
// setup, and the modal dialog "Select CAN Port" over the adapters the machine has.
#pragma once

#include "canports/automation_canportid.h"

#include "can/display_canport.h"

#include "core/kelm_rcobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <cstddef>
#include <cstdint>

class Setup;

namespace kelm::gui::wx {
class ModelGridAuto;
}

// The bit rate of bus n: the speed code of the setup's n-th connection item (2 when there is
// none). A code the table does not know runs at 1 Mbit/s after the error message "CAN rate not
// supported, using 1Mbit/sec".
std::uint32_t canBusBitRate(Setup& setup, std::size_t bus);
// The timing an adapter opens with for a bus: its bit rate for both phases, 87.5 % for both
// sample points.
kelm::CanBitTiming canBusTiming(Setup& setup, std::size_t bus);

class SimCanPortDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int InitialWidth = 320;
    static constexpr int InitialHeight = 480;

    // The adapter list refreshed for every kind.
    explicit SimCanPortDialog(wxWindow* parent);
    ~SimCanPortDialog() override;

    kelm::CanPortIDModel& model() { return m_model; }
    kelm::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    // The record of the current row; the invalid one without a current row.
    kelm::CanPortID currentRecord();
    // The current row's port, not opened; empty without a row, or (with the error message
    // "Failed to create port") when the record makes none.
    kelm::RefCountedGuardedPtr<kelm::CanPort> createChosenPort();

private:
    kelm::CanPortIDModel m_model;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
};

// The dialog, modal; the chosen adapter's port, or empty after Cancel or without a choice.
kelm::RefCountedGuardedPtr<kelm::CanPort> selectCanPort(wxWindow* parent);
