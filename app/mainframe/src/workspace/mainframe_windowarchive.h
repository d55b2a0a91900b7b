// The panels of the saved workspace layout: the stack of windows being written or read, the
// form of a window size, one panel's own form, and the element "window" that the docking
// library asks the main frame to read and write (installed once with
// docking::setWindowArchiveFunction). A panel is written under the name the window registry
// (windowRegistry<wxWindow, wxWindow*>) gives its class and made again by that class's
// factory, which takes serializedWindowParent() as the new window's parent. GUI thread only.
#pragma once

#include "data/kelm_archive.h"

#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

namespace mainframe {

// Process-wide, empty until the first push: the frame pushes the docking panel's top-level
// window for the whole workspace, each panel pushes itself while it serializes, and a window
// being made from the file has its parent on top.
std::vector<wxWindow*>& serializedWindowStack();
// The top of the stack; null when it is empty.
wxWindow* serializedWindowParent();

// Pushes a window on construction and pops it on every way out.
class SerializedWindowScope
{
public:
    explicit SerializedWindowScope(wxWindow* window);
    ~SerializedWindowScope();
    SerializedWindowScope(const SerializedWindowScope&) = delete;
    SerializedWindowScope& operator=(const SerializedWindowScope&) = delete;

private:
    std::size_t m_depth;
};

// Two plain integers without element structure, else the attributes "width" and "height"
// (each read only when present).
void serializeSize(kelm::Archive& archive, wxSize& size);

// The panel's own form (AppPanel::serialize) with the panel on top of the window stack. A
// window that is not an AppPanel throws ArchiveException "Cannot serialize non AppPanel
// derived windows." and leaves the stack as it was.
void serializePanel(kelm::Archive& archive, wxWindow* window);

// Inside the element "window": writing, the attribute "class" naming the window's registered
// class (ArchiveException "Unrecognized type when writing, '%1'" for an unregistered one),
// then the panel's form. Reading, the window made by the factory of the class read, parent on
// top of the stack while it is made, then the panel's form; window stays null for an unknown
// class, which the archive reports as a warning. A new window whose reading throws is
// destroyed before the exception passes.
void serializeWindowElement(kelm::Archive& archive, wxWindow*& window, wxWindow* parent);

// Makes serializeWindowElement the docking library's window-archive function.
void installWindowArchive();

} // namespace mainframe
