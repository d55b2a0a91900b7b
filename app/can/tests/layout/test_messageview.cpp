// The message view on screen: its rows for nothing, a database message and CAN FD lists, the
// cells and markers of signals (overlapping ones, a one-bit one), the selection on top, the
// pixels our renderer leaves at a few points (shaded rows, a bar's blend, the outline), the
// wheel's zoom, the tool tip and the one relayout a burst of size changes posts. Screenshots
// "canmessageview-be16" and "canmessageview-fd".
#include "layout/can_messageview.h"

#include "can/test_canfixture.h"

#include "can/setup_canvalues.h"

#include "sdb_database.h"

#include "gui/layout/kelm_gui_wx_zoomscrollbar.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/tooltip.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using kelm::String;

namespace {

class CanMessageViewTest : public CanSetupTest
{
protected:
    static constexpr int Width = 480;
    static constexpr int Height = 400;

    CanMessageViewTest()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "message view");
        m_view = new CanMessageView(m_frame);
        testsupport::showAloneInFrame(*m_frame, *m_view, wxSize(Width, Height), true);
        m_view->relayout();
        m_view->signalClicked.connect([this](int index) { m_clicks.push_back(index); });
    }

    ~CanMessageViewTest() override
    {
        m_view->clear();
        m_frame->Destroy();
        testsupport::runPendingEvents();
    }

    CanSetupSignal add(const char* name, std::uint32_t identifier, std::uint16_t start, std::uint16_t length,
                       bool bigEndian)
    {
        CanSetupSignal signal = edit([&] {
            CanSetupSignal made = newSignal();
            made.setCanId(identifier);
            made.setByteOrder(bigEndian);
            made.setBitLength(length);
            made.setStartBit(start);
            return made;
        });
        edit([&] { signal.setName(String::fromUtf8(name)); });
        model().flushNodeEvents();
        return signal;
    }

    // One paint of the view as its canvas makes it; the cell map follows it.
    wxImage paint()
    {
        const wxSize size = m_view->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        m_view->draw(bitmap, size);
        return bitmap.ConvertToImage();
    }

    // A pixel within tolerance of the colour, channel by channel.
    static ::testing::AssertionResult near(const wxImage& image, int x, int y, const wxColour& colour, int tolerance = 6)
    {
        const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
        if (std::abs(r - colour.Red()) <= tolerance && std::abs(g - colour.Green()) <= tolerance &&
            std::abs(b - colour.Blue()) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << r << "," << g << "," << b
                                             << " not " << int(colour.Red()) << "," << int(colour.Green()) << ","
                                             << int(colour.Blue());
    }

    // The middle of a cell, and a point inside its bar clear of texts and the line.
    wxPoint cellCentre(int row, int column) const
    {
        const CanMessageLayout& layout = m_view->layout();
        return {layout.columnX(column) + layout.columnWidth(column) / 2, layout.rowTop(row) + layout.rowHeight(row) / 2};
    }

    void click(int row, int column)
    {
        const wxPoint at = cellCentre(row, column);
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = at.x;
        press.m_y = at.y;
        m_view->onLeftDown(press);
    }

    wxFrame* m_frame = nullptr;
    CanMessageView* m_view = nullptr;
    std::vector<int> m_clicks;
};

wxColour blendOver(const wxColour& background, const wxColour& colour, double alpha)
{
    return kelm::gui::wx::BlendColour(background, wxColour(colour.Red(), colour.Green(), colour.Blue()), alpha);
}

} // namespace

TEST_F(CanMessageViewTest, NothingShownIsAnEightRowGridWithoutShadingThatClicksIgnore)
{
    for (int pass = 0; pass < 2; ++pass) {
        const wxImage image = paint();
        EXPECT_FALSE(m_view->hasContent());
        EXPECT_EQ(m_view->layout().rows(), 8);
        const CanMessageViewColours colours = CanMessageViewColours::current();
        const wxPoint inLastRow = cellCentre(7, 4);
        EXPECT_TRUE(near(image, inLastRow.x, inLastRow.y - 4, colours.background)) << "no shading";
        EXPECT_TRUE(near(image, m_view->layout().columnX(3), inLastRow.y - 4, colours.gridLines, 40)) << "a grid line";
        click(0, 1);
        EXPECT_TRUE(m_clicks.empty());
        m_view->clear();
    }
}

TEST_F(CanMessageViewTest, ADatabaseMessageShadesTheBytesBeyondItsLength)
{
    sdb::dbc::Database db;
    sdb::dbc::Message& message = db.addNetwork().addMessage();
    message.setDlc(3);
    sdb::dbc::SignalInfo info;
    info.name = "Gear";
    info.startBit = 7;
    info.length = 16;
    info.bigEndian = true;
    message.addSignal().setInfo(info);
    m_view->setMessage(&message);
    EXPECT_EQ(m_view->dataLength(), 3);
    EXPECT_FALSE(m_view->isCanFd());
    const wxImage image = paint();
    const CanMessageViewColours colours = CanMessageViewColours::current();
    for (int row = 2; row < 8; ++row) {
        const wxPoint at = cellCentre(row, 5);
        EXPECT_EQ(near(image, at.x, at.y - 4, colours.beyondLength), row >= 3) << "row " << row;
    }
    click(1, 8);
    EXPECT_EQ(m_clicks, (std::vector<int>{0})) << "bit 8 of the database signal";
    m_view->setMessage(nullptr);
    EXPECT_FALSE(m_view->hasContent());
}

TEST_F(CanMessageViewTest, ABigEndianSignalHasItsMarkersAtItsEndsAndTheSelectionGoesOnTop)
{
    const CanSetupSignal wide = add("Wide", 0x100, 8, 16, true);     // bits 8-15, then 0-7
    const CanSetupSignal over = add("Over", 0x100, 12, 10, false);   // bits 12-21
    const CanSetupSignal one = add("One", 0x100, 30, 1, false);
    m_view->setSignals({wide, over, one});
    paint();
    const CanMessageLayout& layout = m_view->layout();
    EXPECT_EQ(layout.cell(0, 1), 0) << "bit 7 of byte 0";
    EXPECT_EQ(layout.cell(1, 8), 0) << "bit 8";
    EXPECT_EQ(layout.cell(1, 4), 1) << "bit 12: the later signal covers the earlier";
    EXPECT_EQ(layout.cell(2, 3), 1) << "bit 21";
    EXPECT_EQ(layout.cell(3, 2), 2) << "bit 30";

    // The markers' cells: the triangle at the MSB in column 1 of row 0, the circle at the LSB
    // in column 8 of row 1; the one-bit signal has both in one cell.
    CanMessageLayout probe = layout;
    const std::vector<CanCellRun> runs = probe.insertSignalIndex(0, CanMessageViewSignal(wide).range());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].holdsMsb);
    EXPECT_EQ(runs[0].leftColumn, 1);
    EXPECT_TRUE(runs[1].holdsLsb);
    EXPECT_EQ(runs[1].rightColumn, 8);
    const std::vector<CanCellRun> single = probe.insertSignalIndex(2, CanMessageViewSignal(one).range());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].holdsLsb && single[0].holdsMsb);
    EXPECT_EQ(single[0].leftColumn, single[0].rightColumn);

    click(1, 4);
    EXPECT_EQ(m_clicks, (std::vector<int>{1}));
    m_view->setSelectedSignal(wide);
    EXPECT_EQ(m_view->selectedIndex(), 0);
    const wxImage image = paint();
    EXPECT_EQ(layout.cell(1, 4), 0) << "selected: drawn last";
    click(1, 4);
    EXPECT_EQ(m_clicks, (std::vector<int>{1, 0}));

    // Our renderer's pixels: the unselected bar blends its palette colour at its alpha, the
    // selected one is opaque, the outline runs along its cells' edges.
    const CanMessageViewColours colours = CanMessageViewColours::current();
    // Clear of the name at the top, the line and the markers lower down.
    const auto inBar = [&](int row, int column) {
        return wxPoint(layout.columnX(column) + 3, layout.rowTop(row) + layout.rowHeight(row) / 2 - 4);
    };
    const wxPoint barOfOne = inBar(3, 2);
    const wxColour palette = canSignalPaletteColour(2, colours.dark);
    EXPECT_EQ(palette.Alpha(), colours.dark ? 95 : 127);
    EXPECT_TRUE(near(image, barOfOne.x, barOfOne.y, blendOver(colours.background, palette, palette.Alpha() / 255.0)));
    const wxColour selectedFill = kelm::gui::wx::BlendColour(colours.background, colours.highlight, 0.5);
    const wxPoint inWide = inBar(0, 4);
    EXPECT_TRUE(near(image, inWide.x, inWide.y, selectedFill));
    EXPECT_TRUE(near(image, layout.columnX(1), layout.rowTop(0) + layout.rowHeight(0) / 2, colours.highlight, 30))
        << "the outline's left edge";
    testsupport::saveScreenshot(m_frame, "canmessageview-be16");
}

TEST_F(CanMessageViewTest, ACanFdListHasSixtyFourRows)
{
    useDisplay(21);
    CanSetupSignal fd = add("Wide", 0x200, 500, 12, false);
    edit([&] {
        fd.setCanFdMode(true);
        fd.setStartBit(500);
    });
    ASSERT_EQ(fd.startBit(), 500);
    const CanSetupSignal second = add("Second", 0x200, 0, 8, false);
    ASSERT_TRUE(fd.isCanFd());
    m_view->setSignals({fd, second});
    EXPECT_TRUE(m_view->isCanFd());
    paint();
    EXPECT_EQ(m_view->layout().rows(), 64);
    EXPECT_EQ(m_view->dataLength(), 64);
    EXPECT_EQ(m_view->zoomBar()->total(), 64 * 32);
    EXPECT_EQ(m_view->layout().cell(62, 4), 0) << "bit 500";
    EXPECT_EQ(m_view->layout().cell(63, 1), 0) << "bit 511, the last the message has";
    // Zoomed out as far as the rows allow and scrolled to the end: the last bytes and bit 511.
    m_view->zoomBar()->setRelative(1.0, 1.0);
    EXPECT_LT(m_view->zoomBar()->length(), m_view->zoomBar()->total()) << "64 rows never fit at 1.5 lines each";
    EXPECT_EQ(m_view->layout().rowTop(64), m_view->layout().gridHeight()) << "the last row ends at the bottom";
    testsupport::saveScreenshot(m_frame, "canmessageview-fd");
    m_view->clear();
    EXPECT_EQ(m_view->layout().rows(), 8);
}

TEST_F(CanMessageViewTest, TheWheelZoomsByAnEighthUntilTheRowsReachTheirLimit)
{
    m_view->setSignals({add("A", 0x300, 0, 8, false)});
    kelm::gui::wx::ZoomScrollBar2& bar = *m_view->zoomBar();
    const std::int64_t total = bar.total();
    EXPECT_EQ(bar.length(), total) << "the whole message at first";
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_controlDown = true;
    const CanMessageLayout::PageLimits limits =
        CanMessageLayout::pageLimits(m_view->layout().gridHeight(), 8, m_view->GetCharHeight());
    std::int64_t previous = bar.length();
    for (int notch = 0; notch < 30; ++notch) {
        m_view->onMouseWheel(wheel);
        const std::int64_t expected = std::max<std::int64_t>(
            limits.minimum, static_cast<std::int64_t>(static_cast<double>(previous) * 0.875 + 0.5));
        EXPECT_NEAR(static_cast<double>(bar.length()), static_cast<double>(expected), 1.0) << "notch " << notch;
        previous = bar.length();
    }
    EXPECT_EQ(bar.length(), limits.minimum) << "rows stop at eight character heights";
    EXPECT_EQ(m_view->layout().contentHeight(), m_view->layout().gridHeight() * total / bar.length());

    // Without Ctrl the wheel scrolls.
    wheel.m_controlDown = false;
    wheel.m_wheelRotation = -120;
    const std::int64_t start = bar.start();
    m_view->onMouseWheel(wheel);
    EXPECT_EQ(bar.start(), start + 1);
}

TEST_F(CanMessageViewTest, TheToolTipNamesTheSignalAndItsComment)
{
    CanSetupSignal plain = add("Plain", 0x400, 0, 8, false);
    CanSetupSignal noted = add("Noted", 0x400, 8, 8, false);
    edit([&] { noted.setComment(String(L"Oil")); });
    m_view->setSignals({plain, noted});
    paint();
    const auto hover = [this](int row, int column) {
        const wxPoint at = cellCentre(row, column);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.m_x = at.x;
        motion.m_y = at.y;
        m_view->onMotion(motion);
        return m_view->GetToolTipText().ToStdWstring();
    };
    EXPECT_EQ(hover(0, 3), L"Plain");
    EXPECT_EQ(hover(1, 3), L"Noted\n\nOil");
    EXPECT_EQ(hover(3, 3), L"");
    EXPECT_EQ(m_view->hoverIndex(), -1);
}

TEST_F(CanMessageViewTest, SizeChangesPostOneRelayout)
{
    m_frame->SetClientSize(Width + 40, Height);
    m_frame->SetClientSize(Width + 80, Height + 20);
    m_view->SetSize(Width + 80, Height + 20);
    wxSizeEvent size(wxSize(Width + 80, Height + 20));
    m_view->onSize(size);
    EXPECT_TRUE(m_view->relayoutPending());
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_view->relayoutPending());
    EXPECT_EQ(m_view->layout().gridWidth(), m_view->GetClientSize().x - m_view->zoomBar()->GetSize().x - 2);
}

TEST_F(CanMessageViewTest, SignalsFromAnyFileStayInsideTheMessage)
{
    // Start bits and lengths a damaged file may hold; a list of many signals in one message.
    const struct
    {
        std::uint16_t start, length;
        bool bigEndian;
    } cases[] = {{65535, 8, false}, {0, 0, false}, {0, 65535, false}, {7, 65535, true}, {2, 40, true}};
    std::vector<CanSetupSignal> list;
    for (const auto& c : cases) {
        CanSetupSignal signal = add("Odd", 0x500, 0, 8, c.bigEndian);
        edit([&] {
            canvalues::write(*signal.sourceItem(), VID_CAN_DBC_START_BIT_16, c.start);
            canvalues::write(*signal.sourceItem(), VID_CAN_DBC_LENGTH_16, c.length);
        });
        list.push_back(signal);
    }
    m_view->setSignals(list);
    EXPECT_NO_THROW(paint());
    for (int row = 0; row < m_view->layout().rows(); ++row)
        for (int column = 1; column <= 8; ++column)
            EXPECT_LT(m_view->layout().cell(row, column), static_cast<int>(list.size()));
}
