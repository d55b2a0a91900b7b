// Pictures filed in the test App's collection for the life of one object: a test's own, or the
// program's embedded ones, so a window drawn meanwhile shows the icons a user sees.
#pragma once

#include "app_resources.h"

#include "gui/app/kelm_gui_wx_imageresources.h"

#include "testsupport_gui.h"

namespace apptest {

// The test App's collection emptied when the object goes: what a test files there goes with it.
class FiledPictures
{
public:
    FiledPictures() = default;
    ~FiledPictures() { collection().clear(); }
    FiledPictures(const FiledPictures&) = delete;
    FiledPictures& operator=(const FiledPictures&) = delete;

    static kelm::gui::wx::ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
};

class ProgramPictures
{
public:
    ProgramPictures() { app::registerEmbeddedResources(collection(), app::programEmbeddedArrays()); }
    ~ProgramPictures() { collection().clear(); }
    ProgramPictures(const ProgramPictures&) = delete;
    ProgramPictures& operator=(const ProgramPictures&) = delete;

private:
    static kelm::gui::wx::ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
};

} // namespace apptest
