/*
 * Plain integer and text rules for choosers; only the wheel sum keeps state between calls.
 */
#include "gui/choosers/kelm_gui_chooserlogic.h"

#include <algorithm>

namespace kelm::gui {

int ComboPopupSize::width(int minWidth, int gridBestWidth)
{
    return std::max(minWidth, gridBestWidth + BorderWidth);
}

int ComboPopupSize::height(int gridBestHeight, int extra, int preferredHeight, int maxHeight)
{
    // With a preferred height of 200 and a maximum of 250 the limit is 200; a preferred height of
    // 10 is ignored and the limit is 250.
    const int limit = preferredHeight >= SmallestPreferredHeight ? std::min(preferredHeight, maxHeight) : maxHeight;
    return std::min(gridBestHeight + extra, limit);
}

int WheelSum::add(int rotation, int delta)
{
    if (delta <= 0)
        return rotation > 0 ? 1 : (rotation < 0 ? -1 : 0);
    // Wide enough that no run of events overflows before the division takes whole notches.
    const long long sum = static_cast<long long>(m_remainder) + rotation;
    const long long notches = sum / delta;
    // With delta 120, two rotations of 80 give 0 notches with 80 kept, then 1 notch with 40 kept.
    // Division truncates towards zero, so negative sums mirror this.
    m_remainder = static_cast<int>(sum - notches * delta);
    return static_cast<int>(notches);
}

int PickerRows::step(int currentRow, int step, int rowCount)
{
    if (rowCount <= 0 || currentRow < 0)
        return currentRow;
    return std::clamp(currentRow + step, 0, rowCount - 1);
}

int PickerRows::match(const String& text, int rowCount, const std::function<String(int)>& rowText)
{
    for (int row = 0; row < rowCount; ++row)
        if (rowText(row) == text)
            return row;
    const String folded = text.toLower();
    for (int row = 0; row < rowCount; ++row)
        if (rowText(row).toLower() == folded)
            return row;
    return -1;
}

} // namespace kelm::gui
