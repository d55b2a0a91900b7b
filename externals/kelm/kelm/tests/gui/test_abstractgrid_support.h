// A grid of text cells with settable spans, selected rows and check boxes, a renderer that
// records the cells it is asked to draw, and a frame to hold them.
#pragma once

#include "test_gui_app.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testgrid {

using kelm::gui::wx::AbstractGrid;
using kelm::gui::wx::GridCellRenderInfo;

struct DrawnCell
{
    int row, column, state;
    wxRect rect;
    wxColour background, text;
};

// Draws nothing, so a buffer shows only background and grid lines; remembers every cell.
class RecordingRenderer : public kelm::gui::wx::BasicGridCellRenderer
{
public:
    void draw(GridCellRenderInfo& info) override
    {
        if (throwOnDraw)
            throw std::runtime_error("renderer failed");
        prepare(info);
        cells.push_back({info.row, info.column, info.state, info.cellRect, info.backgroundColour, info.textColour});
    }

    std::set<int> rows() const
    {
        std::set<int> out;
        for (const auto& c : cells)
            out.insert(c.row);
        return out;
    }

    std::vector<DrawnCell> cells;
    bool throwOnDraw = false;
};

class TestGrid : public AbstractGrid
{
public:
    explicit TestGrid(wxWindow* parent) : AbstractGrid(parent, nullptr, nullptr, 0) {}

    kelm::String cellText(int row, int column) override
    {
        if (texts)
            return texts(row, column);
        return kelm::String::Format(L"%d,%d", row, column);
    }
    int columnSpan(int row, int column) override
    {
        const auto it = spans.find({row, column});
        return it != spans.end() ? it->second : AbstractGrid::columnSpan(row, column);
    }
    int rowSpan(int row, int column) override
    {
        const auto it = rowSpans.find({row, column});
        return it != rowSpans.end() ? it->second : AbstractGrid::rowSpan(row, column);
    }
    int cellHoverFlags(int row, int column) override
    {
        int state = AbstractGrid::cellHoverFlags(row, column);
        if (selectedRows.count(row) != 0)
            state |= 0x40;
        if (const auto it = checkStates.find(column); it != checkStates.end())
            state |= it->second;
        if (states)
            state |= states(row, column);
        return state;
    }

    std::map<std::pair<int, int>, int> spans;   // (row, column) -> column span
    std::map<std::pair<int, int>, int> rowSpans;
    std::set<int> selectedRows;
    std::map<int, int> checkStates;             // column -> check-box state bits
    std::function<kelm::String(int, int)> texts;
    std::function<int(int, int)> states;       // more state bits of a cell

    void closeEditor(kelm::CloseEditorAction action) override { closedEditors.push_back(action); }
    std::vector<kelm::CloseEditorAction> closedEditors;
};

// A shown frame holding one grid with the client size asked for.
class GridFrame
{
public:
    explicit GridFrame(wxSize client = wxSize(300, 160))
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(40, 40), wxSize(500, 400)))
    {
        grid = new TestGrid(m_frame.get());
        m_frame->Show();
        grid->SetClientSize(client);
        testsupport::runPendingEvents();
    }

    // Renders as a paint of the viewport does, into a memory DC, and leaves the buffer free.
    void render()
    {
        wxMemoryDC dc;
        grid->prepareBufferDC(dc);
        grid->renderToBuffer(dc);
        dc.SelectObject(wxNullBitmap);
    }

    wxFrame* frame() const { return m_frame.get(); }

    TestGrid* grid = nullptr;

private:
    testgui::Owned<wxFrame> m_frame;
};

} // namespace testgrid
