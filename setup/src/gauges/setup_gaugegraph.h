// The graph (code 23): up to 24 inputs drawn as line traces over the last timeBase seconds.
// Each line is a TID_GROUP child of the gauge's item holding its colour, value range and its
// own input with a filter chain. The editor has no recorded data to show, so it draws one
// stylised two-segment trace per line, each higher than the one before.
#pragma once

#include "gauges/setup_gauge.h"

#include "channels/setup_inputmodifierchain.h"

#include <cstdint>
#include <optional>
#include <vector>

struct GraphLine
{
    GaugeColour colour{0xFF, 0xFF, 0x00, 0xFF};
    double minimum = 0.0;
    double maximum = 100.0;
};

// The three corners of line index's preview trace among count lines in a box of the given
// size: every division truncates toward zero. None for a count of 0.
std::vector<GaugePoint> graphPreviewTrace(int index, int count, GaugeSize box);

class GraphGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 23;
    static constexpr std::uint16_t MaxLines = 24;
    static constexpr std::uint16_t LineInputReference = 1;

    GraphGauge(GaugeModel* model, const ItemPtr& item);
    ~GraphGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    std::uint16_t lineCount() const { return static_cast<std::uint16_t>(m_lines.size()); }
    // Grows with yellow 0..100 lines and shrinks from the end; at most 24.
    void setLineCount(std::uint16_t n);
    std::optional<GraphLine> lineAt(int i) const;

    // Out of range: the neutral value, and the setters do nothing.
    kelm::GuardedPtr<Channel> lineInputAt(int i) const;
    void setLineInputAt(int i, const kelm::GuardedPtr<Channel>& channel);
    InputModifierChain lineFilterChainAt(int i) const;
    void setLineFilterChainAt(int i, const InputModifierChain& chain);
    double lineMinimumAt(int i) const;
    void setLineMinimumAt(int i, double x);
    double lineMaximumAt(int i) const;
    void setLineMaximumAt(int i, double x);
    GaugeColour lineColourAt(int i) const;
    void setLineColourAt(int i, GaugeColour c);

    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> backgroundColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_SECONDS_TIME_BASE, std::uint16_t> timeBase{60};

private:
    ItemPtr lineItem(int i) const;
    bool hasLine(int i) const { return i >= 0 && static_cast<std::size_t>(i) < m_lines.size(); }
    void writeLine(int i);
    void readLine(int i);
    void setLineReal(int i, std::uint16_t vid, double GraphLine::*member, double x);
    // The line categories differ: the grid rebuilds, the page redraws.
    void reportLinesChanged();

    std::vector<GraphLine> m_lines;
};
