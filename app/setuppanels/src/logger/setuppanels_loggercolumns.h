// The Logger page's rows: the columns "Channel" and "Log Rate" of the loggable channels, the
// row icon and the drop-down marker the rate cell of a single selected row draws.
#pragma once

#include "logging/setup_loggersetup.h"

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <wx/gdicmn.h>

#include <cstddef>

class LoggerChannelModelTraits : public kelm::ModelTraits<LoggerChannel>
{
public:
    static constexpr int ChannelColumn = 0;
    static constexpr int RateColumn = 1;

    LoggerChannelModelTraits();

    kelm::String getDisplayText(const LoggerChannel& row, int column) const override;

    // The text each column's width is measured on; empty for none.
    static kelm::String widthSample(int column);
    // The width a column without a sample takes; -1 for none.
    static int defaultWidth(int column);

    const kelm::gui::wx::Icon& rowIcon() const noexcept { return m_rowIcon; }
    const kelm::gui::wx::Icon& rateMarker() const noexcept { return m_rateMarker; }

private:
    void columnName();
    void columnRate();

    kelm::gui::wx::Icon m_rowIcon;
    kelm::gui::wx::Icon m_rateMarker;
};

using LoggerChannelModel = kelm::VectorModel<LoggerChannel, LoggerChannelModelTraits>;

// Whether a rate cell drawn in state (the cell state bits) with that many selected rows draws
// the marker: only a selected cell, and only while one row is selected.
bool drawsRateMarker(int state, std::size_t selectedRows);
// Where the marker of size goes in the cell: gap (already scaled) from the right edge, centred
// vertically.
wxPoint rateMarkerPosition(const wxRect& cell, const wxSize& marker, int gap);
