// CanPortPanel: the strip at the top of each CAN page that chooses the port the page edits and
// edits the port's bit rate, CAN FD data bit rate and termination resistor. It follows the
// setup through a node listener that only marks it stale; the controls are read again at the
// next idle time, so undo, redo and edits made elsewhere show there.
#pragma once

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <cstdint>
#include <memory>

class Setup;
class SetupItem;
class wxUpdateUIEvent;

namespace kelm::gui::wx {
class CheckBox;
class ComboBox;
class ImageWidget;
class Label;
class LabelDivider;
template <class T>
class DataBoundComboBox;
} // namespace kelm::gui::wx

class CanPortPanel : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    // The port kinds the pages choose their column sets by.
    static constexpr std::uint16_t ClassicPort = 1;
    static constexpr std::uint16_t CanFdPort = 2;
    static constexpr std::uint16_t ObdiiPort = 7;

    explicit CanPortPanel(wxWindow* parent);
    ~CanPortPanel() override;

    // Binds the panel to the setup (none unbinds it); port 0 is selected.
    void setSetup(const std::shared_ptr<Setup>& setup);
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }

    // Entry n of the port selector, as if the user chose it; ignored out of range.
    void selectPort(int port);
    int currentPort() const;
    // The selected entry's text ("Port 1"), the %1 of the pages' per-port undo texts.
    kelm::String portName() const;
    // 0 when the display has no CAN FD, else the selected port's data bit rate.
    std::uint32_t dataBitRate() const;
    // ObdiiPort for a port in OBDII mode, else CanFdPort with a data bit rate, else ClassicPort.
    std::uint16_t portKind() const;
    const kelm::RCPtr<SetupItem>& portItem() const noexcept { return m_portItem; }

    // The newly selected port.
    kelm::Signal<int> portChanged;

    bool isStale() const noexcept { return m_stale; }

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // The handlers of the controls; tests call them directly.
    void onPortSelected(int row);
    void onBitRateSelected();
    void onDataBitRateSelected(int row);
    void onDataBitRateTyped(const kelm::String& text);
    void onTerminationToggled(bool on);
    void onUpdateUI(wxUpdateUIEvent& event);

    kelm::gui::wx::Label* portLabel() const noexcept { return m_portLabel; }
    kelm::gui::wx::ComboBox* portSelector() const noexcept { return m_portSelector; }
    kelm::gui::wx::DataBoundComboBox<std::uint32_t>* bitRateSelector() const noexcept { return m_bitRate; }
    kelm::gui::wx::Label* dataBitRateLabel() const noexcept { return m_dataBitRateLabel; }
    kelm::gui::wx::ComboBox* dataBitRateSelector() const noexcept { return m_dataBitRate; }
    kelm::gui::wx::ImageWidget* dataBitRateWarning() const noexcept { return m_warning; }
    kelm::gui::wx::CheckBox* terminationResistor() const noexcept { return m_termination; }

private:
    void bindPort();
    void refresh();
    void writeDataBitRate(std::uint32_t value);
    bool displayHasCanFd() const;
    void layOutUpToTop();

    std::shared_ptr<Setup> m_setup;
    kelm::RCPtr<SetupItem> m_portItem;
    bool m_stale = false;
    bool m_updating = false;

    kelm::gui::wx::LabelDivider* m_divider = nullptr;
    kelm::gui::wx::Label* m_portLabel = nullptr;
    kelm::gui::wx::ComboBox* m_portSelector = nullptr;
    kelm::gui::wx::Label* m_bitRateLabel = nullptr;
    kelm::gui::wx::DataBoundComboBox<std::uint32_t>* m_bitRate = nullptr;
    kelm::gui::wx::Label* m_dataBitRateLabel = nullptr;
    kelm::gui::wx::ComboBox* m_dataBitRate = nullptr;
    kelm::gui::wx::ImageWidget* m_warning = nullptr;
    kelm::gui::wx::CheckBox* m_termination = nullptr;
};
