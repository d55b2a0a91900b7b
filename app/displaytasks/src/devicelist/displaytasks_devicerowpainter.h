// The drawing of a device list row: the display's 48-pixel icon in a column as wide as the row
// is high, its name in bold and its description below, the placeholder row in grey and the
// selected row in the highlight colour. The layout is made for a window's scale and kept until
// the scale changes. Names and descriptions come from the displays: they are drawn as plain
// text, clipped to the row.
#pragma once

#include "devices/display_devicemodel.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

namespace displaytasks {

// Where the parts of a row go, for one scale percent.
struct DeviceRowLayout
{
    unsigned scalePercent = 0;
    int rowHeight = 1;
    wxPoint iconPosition;
    wxSize iconSize;
    // Both lines start at x; the name at nameY, the description at descriptionY.
    int textX = 0;
    int nameY = 0;
    int descriptionY = 0;
};

// The layout of a row from the measured parts: icon size, bold and normal text heights.
DeviceRowLayout layoutDeviceRow(unsigned scalePercent, wxSize icon, int boldHeight, int normalHeight);

class DeviceRowPainter final : public Display::DeviceRowPainter
{
public:
    int rowHeight(const wxWindow& window, const Display::DriverFactory& measured) override;
    bool draw(const Display::DriverFactory& factory, const kelm::FieldTraitsDrawParams& params) override;

    const DeviceRowLayout& layout() const { return m_layout; }

private:
    void updateForWindow(const wxWindow& window, const Display::DriverFactory& measured);

    DeviceRowLayout m_layout;
    wxFont m_normalFont;
    wxFont m_boldFont;
};

// Makes every device list draw its rows with DeviceRowPainter; once is enough.
void installDeviceRowPainter();

} // namespace displaytasks
