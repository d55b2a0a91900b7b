// The window-free rules of the model choosers: the drop-down grid's size, the wheel sums
// that turn rotation into whole row steps, and the grid picker's row stepping and matching.
#pragma once

#include "base/kelm_string.h"

#include <functional>

namespace kelm::gui {

// The drop-down of a model combo box: at least minWidth and the grid's best width plus its
// two border pixels; as high as the grid wants plus extra, limited by the preferred height
// when that is a real one (16 or more) and always by maxHeight.
struct ComboPopupSize
{
    static constexpr int BorderWidth = 2;
    static constexpr int SmallestPreferredHeight = 16;

    static int width(int minWidth, int gridBestWidth);
    static int height(int gridBestHeight, int extra, int preferredHeight, int maxHeight);
};

// Wheel rotation summed until it makes whole notches; the remainder waits for the next event.
class WheelSum
{
public:
    // The whole notches now complete (signed: positive away from the user), the rest kept.
    // A delta of 0 or less counts each event as one notch in its direction.
    int add(int rotation, int delta);
    int remainder() const noexcept { return m_remainder; }
    void reset() noexcept { m_remainder = 0; }

private:
    int m_remainder = 0;
};

// The grid picker's rows as plain numbers; -1 is no row.
struct PickerRows
{
    // Up or Down on the closed picker: a current row moves by step, kept inside the rows; no
    // current row or no rows leaves the answer at currentRow.
    static int step(int currentRow, int step, int rowCount);
    // The first row whose text equals text exactly, else the first equal ignoring letter
    // case, else -1.
    static int match(const String& text, int rowCount, const std::function<String(int)>& rowText);
};

} // namespace kelm::gui
