// CalculateScalarDialog: the gain and offset of a linear or reciprocal scaling from two points
// the user types. The linear page opens it modally and, when it ends with OK, reads the gain
// and offset of scaling(); the reciprocal flag and the input transform are those it passed
// in. The two X values of each form are remembered in the user settings between uses.
#pragma once

#include "channels/setup_channelscaling.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

namespace kelm::gui::wx {
class Button;
class DoubleEdit;
class Label;
} // namespace kelm::gui::wx

class CalculateScalarDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* GeometryKey = L"CalculateScalarDialog/geometry";
    static constexpr const wchar_t* ReciprocalFirstKey = L"CalculateScalarDialog/values/ria";
    static constexpr const wchar_t* ReciprocalSecondKey = L"CalculateScalarDialog/values/rib";
    static constexpr const wchar_t* LinearFirstKey = L"CalculateScalarDialog/values/ia";
    static constexpr const wchar_t* LinearSecondKey = L"CalculateScalarDialog/values/ib";
    // In pixels at 96 DPI.
    static constexpr int Width = 300;
    static constexpr int Height = 200;

    explicit CalculateScalarDialog(wxWindow* parent);
    // Saves the geometry.
    ~CalculateScalarDialog() override;

    // Before showing: the scaling's form and input transform; the remembered X values of its
    // form, with their Y through the scaling.
    void setScaling(const ChannelScaling& scaling);
    const ChannelScaling& scaling() const noexcept { return m_scaling; }

    // The value of any of the four fields: the gain and offset through the two points.
    void onPointChanged();
    // OK: the two X values remembered for the form, then the dialog ends with OK.
    void accept() override;

    kelm::gui::wx::DoubleEdit* x1Edit() const noexcept { return m_x1; }
    kelm::gui::wx::DoubleEdit* y1Edit() const noexcept { return m_y1; }
    kelm::gui::wx::DoubleEdit* x2Edit() const noexcept { return m_x2; }
    kelm::gui::wx::DoubleEdit* y2Edit() const noexcept { return m_y2; }
    kelm::gui::wx::Label* formulaLabel() const noexcept { return m_formula; }
    kelm::gui::wx::Button* okButton() const noexcept { return m_ok; }

private:
    void updateFormula();

    ChannelScaling m_scaling;
    bool m_updating = false;
    kelm::gui::wx::DoubleEdit* m_x1 = nullptr;
    kelm::gui::wx::DoubleEdit* m_y1 = nullptr;
    kelm::gui::wx::DoubleEdit* m_x2 = nullptr;
    kelm::gui::wx::DoubleEdit* m_y2 = nullptr;
    kelm::gui::wx::Label* m_formula = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
};
