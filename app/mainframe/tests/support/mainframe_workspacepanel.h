// A panel of the saved workspace for the tests: registered in the window registry under
// "WorkspaceTestPanel", made under the window on top of the serialized-window stack, and
// noting what the stack held while it serialized. Its attribute "fail" makes its reading throw.
#pragma once

#include "panel/mainframe_apppanel.h"
#include "workspace/mainframe_windowarchive.h"

#include "document/setup_windowregistry.h"

#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"

#include <cstdint>

namespace mainframe_test {

class WorkspaceTestPanel : public AppPanel
{
public:
    static constexpr const wchar_t* ClassName = L"WorkspaceTestPanel";

    explicit WorkspaceTestPanel(wxWindow* parent) : AppPanel(parent) {}

    void serialize(kelm::Archive& archive) override
    {
        topWhileSerializing = mainframe::serializedWindowParent();
        int fail = 0;
        archive.serializeAttribute(L"fail", fail);
        if (archive.isLoading() && fail != 0)
            throw kelm::ArchiveException(L"broken panel");
        AppPanel::serialize(archive);
    }

    static void registerClass()
    {
        windowRegistry<wxWindow, wxWindow*>().add<WorkspaceTestPanel>(ClassName, [](std::uint32_t) -> wxWindow* {
            madeUnder() = mainframe::serializedWindowParent();
            return new WorkspaceTestPanel(madeUnder());   // owned by its parent
        });
    }
    // The parent the factory found on the stack last.
    static wxWindow*& madeUnder()
    {
        static wxWindow* parent = nullptr;
        return parent;
    }

    wxWindow* topWhileSerializing = nullptr;
};

} // namespace mainframe_test
