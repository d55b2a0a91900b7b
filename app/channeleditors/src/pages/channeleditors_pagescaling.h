// The pages of the two scaling types. ChannelEditorPageLinear (TID_SCALAR) edits the gain
// ("Scalar"), offset, reciprocal and signed flags of a linear scaling and draws it over an
// input range set below the chart, kept on the primary input; "Calculate" opens the two-point
// calculator. ChannelEditorPageNonLinear (TID_FUNCTION) edits the function table in the table
// editor beside its chart, which draws steps when the table does not interpolate.
#pragma once

#include "pages/channeleditors_channeleditorpage.h"

#include "channels/setup_channelscaling.h"

#include "gui/charts/kelm_gui_wx_chart2d.h"

#include <memory>
#include <utility>

class FunctionTable;
class FunctionTableEditorPanel;

namespace kelm::gui::wx {
class Button;
class Chart2DView;
class CheckBox;
class DoubleEdit;
class LabelDivider;
class Splitter;
} // namespace kelm::gui::wx

class ChannelEditorPageLinear : public ChannelEditorPage
{
public:
    explicit ChannelEditorPageLinear(wxWindow* parent);
    ~ChannelEditorPageLinear() override;

    void updateControls() override;
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override;

    // The primary input's editor range while it lives, else the page's own (0 … 5 at first).
    std::pair<double, double> inputRange() const;
    // The scaling stored on the sensor item; the defaults without one.
    ChannelScaling currentScaling() const;

    // The handlers, as the controls run them.
    void onScaleChanged(double value);
    void onOffsetChanged(double value);
    void onReciprocalChanged(bool value);
    void onSignedChanged(bool value);
    void onRangeChanged();
    void onCalculateClicked();
    // Gain and offset in one step "Changed scaling on <channel>".
    void applyScaling(const ChannelScaling& scaling);

    kelm::gui::wx::DoubleEdit* scaleEdit() const noexcept { return m_scale; }
    kelm::gui::wx::DoubleEdit* offsetEdit() const noexcept { return m_offset; }
    kelm::gui::wx::CheckBox* reciprocalBox() const noexcept { return m_reciprocal; }
    kelm::gui::wx::CheckBox* signedBox() const noexcept { return m_signed; }
    kelm::gui::wx::DoubleEdit* minimumEdit() const noexcept { return m_minimum; }
    kelm::gui::wx::DoubleEdit* maximumEdit() const noexcept { return m_maximum; }
    kelm::gui::wx::Chart2DView* chart() const noexcept { return m_chart; }
    const kelm::gui::wx::ChartDataSet& chartData() const noexcept { return *m_data; }

private:
    void updateChart();
    void createChartData();
    template <class Write>
    void writeValue(const wchar_t* undoText, Write write);

    kelm::gui::wx::LabelDivider* m_divider = nullptr;
    kelm::gui::wx::DoubleEdit* m_scale = nullptr;
    kelm::gui::wx::DoubleEdit* m_offset = nullptr;
    kelm::gui::wx::CheckBox* m_reciprocal = nullptr;
    kelm::gui::wx::CheckBox* m_signed = nullptr;
    kelm::gui::wx::Button* m_calculate = nullptr;
    kelm::gui::wx::Chart2DView* m_chart = nullptr;
    kelm::gui::wx::DoubleEdit* m_minimum = nullptr;
    kelm::gui::wx::DoubleEdit* m_maximum = nullptr;
    std::shared_ptr<kelm::gui::wx::ChartDataSet> m_data;
    ChannelScaling m_scaling;
    std::pair<double, double> m_ownRange{0.0, 5.0};
};

class ChannelEditorPageNonLinear : public ChannelEditorPage
{
public:
    static constexpr const wchar_t* SplitterKey = L"ChannelEditorPageNonLinear/splitter/table_chart";

    explicit ChannelEditorPageNonLinear(wxWindow* parent);
    // Saves the splitter.
    ~ChannelEditorPageNonLinear() override;

    void updateControls() override;
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override;
    // The table editor's edit: the table written in one step "Modified non-linear scale for
    // '<channel>'".
    void onTableEdited();

    FunctionTableEditorPanel* tableEditor() const noexcept { return m_tableEditor; }
    kelm::gui::wx::Chart2DView* chart() const noexcept { return m_chart; }
    const kelm::gui::wx::ChartDataSet& chartData() const noexcept { return *m_data; }
    const kelm::gui::wx::ChartLayer2DLine& line() const noexcept { return *m_line; }

private:
    void updateChart();
    void createChartData();

    kelm::gui::wx::LabelDivider* m_divider = nullptr;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    FunctionTableEditorPanel* m_tableEditor = nullptr;
    kelm::gui::wx::Chart2DView* m_chart = nullptr;
    std::shared_ptr<kelm::gui::wx::ChartDataSet> m_data;
    std::shared_ptr<kelm::gui::wx::ChartLayer2DLine> m_line;
    kelm::RCPtr<FunctionTable> m_table;
};
