#include "workspace/mainframe_windowarchive.h"

#include "panel/mainframe_apppanel.h"

#include "windows/docking_windowarchive.h"

#include "document/setup_windowregistry.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archiveconvert.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_classregistry.h"

#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <typeinfo>

namespace mainframe {

namespace {

using Registry = WindowRegistry<wxWindow, wxWindow*>;

void transferClassName(kelm::Archive& archive, kelm::String& name)
{
    if (archive.hasStructure())
        archive.serializeAttribute(L"class", name);
    else
        archive.serializeText(name);
}

std::vector<wxWindow*> childrenOf(wxWindow* parent)
{
    if (parent == nullptr)
        return {};
    const wxWindowList& children = parent->GetChildren();
    return std::vector<wxWindow*>(children.begin(), children.end());
}

} // namespace

std::vector<wxWindow*>& serializedWindowStack()
{
    static std::vector<wxWindow*> stack;
    return stack;
}

wxWindow* serializedWindowParent()
{
    const std::vector<wxWindow*>& stack = serializedWindowStack();
    return stack.empty() ? nullptr : stack.back();
}

SerializedWindowScope::SerializedWindowScope(wxWindow* window) : m_depth(serializedWindowStack().size())
{
    serializedWindowStack().push_back(window);
}

SerializedWindowScope::~SerializedWindowScope()
{
    // Whatever a panel left pushed goes with it.
    serializedWindowStack().resize(m_depth);
}

void serializeSize(kelm::Archive& archive, wxSize& size)
{
    std::int32_t width = size.x;
    std::int32_t height = size.y;
    kelm::serializeSize(archive, width, height);
    size = wxSize(width, height);
}

void serializePanel(kelm::Archive& archive, wxWindow* window)
{
    auto* const panel = dynamic_cast<AppPanel*>(window);
    if (panel == nullptr)
        throw kelm::ArchiveException(kelm::translate(L"Cannot serialize non AppPanel derived windows."));
    const SerializedWindowScope pushed(panel);
    panel->serialize(archive);
}

void serializeWindowElement(kelm::Archive& archive, wxWindow*& window, wxWindow* parent)
{
    const Registry& registry = windowRegistry<wxWindow, wxWindow*>();
    if (!archive.isLoading()) {
        kelm::String name = window != nullptr ? registry.nameOf(*window) : kelm::String();
        if (name.empty())
            throw kelm::ArchiveException(
                kelm::translate(L"Unrecognized type when writing, '%1'")
                    .arg(window != nullptr ? kelm::demangledTypeName(typeid(*window)) : kelm::String(L"null")));
        transferClassName(archive, name);
        serializePanel(archive, window);
        return;
    }
    window = nullptr;
    kelm::String name;
    transferClassName(archive, name);
    wxWindow* made = nullptr;
    bool madeNow = false;
    {
        const SerializedWindowScope pushed(parent);
        // A factory may hand out a window that lives already (the configure tab): only a
        // window that was not there before is ours to destroy.
        const std::vector<wxWindow*> before = childrenOf(parent);
        made = registry.create(name, 0);
        madeNow = made != nullptr && made->GetParent() == parent &&
                  std::find(before.begin(), before.end(), made) == before.end();
    }
    if (made == nullptr) {
        // The rest of the layout still loads; the log says what was left out.
        if (!name.empty())
            archive.warning(kelm::translate(L"Unknown window class '%1' left out").arg(name));
        return;
    }
    try {
        serializePanel(archive, made);
    } catch (...) {
        if (madeNow)
            made->Destroy();
        throw;
    }
    window = made;
}

void installWindowArchive()
{
    docking::setWindowArchiveFunction(&serializeWindowElement);
}

} // namespace mainframe
