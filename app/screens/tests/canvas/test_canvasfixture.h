// A canvas in a frame on the display, with the main window's actions (for the layout lock) made
// first, a clock the test sets, and the 60-gauge page of the test display to show.
#pragma once

#include "canvas/screens_screenpanel.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugeselection.h"
#include "screens/setup_screenpage.h"

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "system/kelm_clock.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace canvastest {

// Milliseconds the test sets; the rest of the clock is never read by the canvas.
class ManualClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 1000;
};

inline std::string rgb(const wxImage& image, int x, int y)
{
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

inline std::string rgb(const wxColour& colour)
{
    return std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) + "," + std::to_string(colour.Blue());
}

class CanvasFixture : public ::testing::Test
{
protected:
    CanvasFixture()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        m_frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"canvas", wxSize(1000, 700), wxDEFAULT_FRAME_STYLE);
        m_registry = std::make_unique<actions::ActionRegistry>(*m_frame, m_handlers);
        makeCanvas();
        m_frame->Show();
        setClient(wxSize(1000, 700));
    }
    ~CanvasFixture() override
    {
        if (m_canvas != nullptr)
            m_canvas->setSetup(nullptr);
        m_frame.reset();
        m_registry.reset();
        testsupport::runPendingEvents();
    }

    // A canvas in place of the one there is, made now (its animation clock starts at now).
    void makeCanvas()
    {
        delete m_canvas;
        m_canvas = new ScreenPanel(m_frame.get(), nullptr, m_clock);
    }

    // The frame's client (and the canvas, which fills it) at size.
    void setClient(const wxSize& size)
    {
        m_frame->SetClientSize(size);
        m_canvas->SetSize(size);
        testsupport::runPendingEvents();
    }

    // The canvas bound to the grid page's setup and showing page 3.
    setuptest::GaugeGridPage& showGridPage()
    {
        if (!m_grid)
            m_grid = std::make_unique<setuptest::GaugeGridPage>();
        EXPECT_TRUE(m_grid->ok());
        m_canvas->setSetup(m_grid->model);
        m_canvas->setPage(setuptest::GaugeGridPage::PageNumber);
        return *m_grid;
    }

    GaugeSelection& selection() { return *m_canvas->selection(); }

    // Selects the grid page's gauges of the cells, as one change.
    void selectCells(const std::vector<int>& cells)
    {
        GaugeSelection& current = selection();
        GaugeSelection::ChangeScope scope(current);
        current.clear();
        for (const int cell : cells)
            current.select(m_grid->gauge(cell));
        scope.end();
    }

    // The canvas's picture as its paint hook draws it.
    wxImage painted()
    {
        const wxSize size = m_canvas->GetClientSize();
        wxBitmap target(size.x, size.y, 24);
        {
            wxMemoryDC dc(target);
            m_canvas->paint(dc);
        }
        return target.ConvertToImage();
    }

    // The lock's toggle as the toolkit hands it to the action's slots: the checked state, then
    // triggered. (The menus' and tool bar's own update after a toggle repaints the frame too,
    // which would hide whether the canvas asked for its repaint.)
    void setLayoutLocked(bool locked)
    {
        kelm::gui::wx::Action& lock = m_registry->lockLayout;
        if (locked)
            lock.flags |= kelm::gui::wx::Action::Checked;
        else
            lock.flags &= ~static_cast<std::uint32_t>(kelm::gui::wx::Action::Checked);
        kelm::gui::wx::ActionEventArgs arguments(&lock);
        lock.triggered.emit(locked, arguments);
    }

    ManualClock m_clock;
    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    actions::AppMainFrameHandlers m_handlers;
    std::unique_ptr<actions::ActionRegistry> m_registry;
    ScreenPanel* m_canvas = nullptr;
    std::unique_ptr<setuptest::GaugeGridPage> m_grid;
};

} // namespace canvastest
