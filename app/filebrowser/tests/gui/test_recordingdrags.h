// A file grid that records the drags it would run instead of running the desktop's, which
// blocks until the pointer is released.
#pragma once

#include "base/kelm_string.h"

#include <wx/dataobj.h>

#include <vector>

template <class Grid>
class RecordingDrags : public Grid
{
public:
    using Grid::Grid;
    using Grid::emitDragStarted;
    void runFileDrag(wxFileDataObject& data) override
    {
        for (const wxString& file : data.GetFilenames())
            dragged.push_back(kelm::String(file));
        ++drags;
    }
    int drags = 0;
    std::vector<kelm::String> dragged;
};
