// The program's own embedded pictures filed in the test App's collection for the life of one
// object, so a window drawn meanwhile shows the icons a user sees.
#pragma once

#include "app_resources.h"

#include "gui/kelm_gui_wx_imageresources.h"

#include "testsupport_gui.h"

namespace apptest {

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
