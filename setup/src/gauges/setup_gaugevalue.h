// The value gauge (code 6): one number as text, the input's value in its format text, or a
// device-information text of the display ("vs", "vv" ...), or the input's name or units. The
// font, colours, justification and colour modes are the text base's; in the designer the
// number shown is the "Input Value" preview the user typed.
#pragma once

#include "gauges/setup_formattext.h"
#include "gauges/setup_gaugetext.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class ValueGauge final : public TextBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 6;

    ValueGauge(GaugeModel* model, const ItemPtr& item);
    ~ValueGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;
    void setColourModeInput(const kelm::GuardedPtr<Channel>& channel) override;

    bool assignFormat(const kelm::String& text) override;
    kelm::String formatText() const override;

    const FormatText& format() const { return m_format; }
    // The text draw shows.
    const kelm::String& valueText() const { return m_valueText; }
    double previewValue() const { return m_preview; }
    // NaN (an emptied field) counts as a change.
    void setPreviewValue(double value);
    // A text that does not parse throws kelm::PropertyError "Invalid Format String\n\n..." and
    // nothing is stored; a placeholder ("@...") also makes the text left-justified.
    void setFormatText(const kelm::String& text);
    // The "Special Format" choice: the code stored for a label.
    void setSpecialFormat(const kelm::String& code);

    // The "Special Format" choices this display offers, (code, label) in their order.
    std::vector<std::pair<kelm::String, kelm::String>> specialFormatChoices() const;

    // Sample text, value text and size from the format, the preview and the input.
    void updateValueText();

protected:
    void onModelGone() noexcept override;

private:
    class PageListener;

    FormatText m_format;
    kelm::String m_valueText;
    double m_preview = std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<PageListener> m_pageListener;
};
