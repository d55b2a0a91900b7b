// Bringing an image file into a setup the way the library's load commands do: a file the
// setup already holds is read again instead of being added twice, and a graphic is rendered
// again from the file it was made from.
#pragma once

#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicsource.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

class Setup;
class wxWindow;

namespace images {

// Nothing for the empty path. A graphic the setup holds under exactly that path is reloaded
// from its source file (reloadGraphicFromSource) and returned; otherwise the graphic model
// adds the file under its path. The load's "Failed to load image from file: %0" passes, with
// the model's insert bracket closed; the caller opens the undo step.
kelm::GuardedPtr<GraphicSource> loadGraphicFile(const kelm::String& path, Setup& setup, wxWindow* window);

// Renders the graphic again from its source file when that file exists (false otherwise),
// else warns "Source file could not be found: %0" over window, or keeps the text as the last
// error while message boxes are suppressed; the graphic then keeps its picture. A file that
// exists but does not decode throws as Graphic::reloadFromSource does.
bool reloadGraphicFromSource(Graphic& graphic, wxWindow* window);

} // namespace images
