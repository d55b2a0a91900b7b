// "workspace2.xml" as the main frame reads it, but into the dock layout tree alone: no dock
// panel, no windows, and no window-archive function installed, so every "window" element reads
// as no window, and docked windows are window-less nodes under their own class name. Any bytes
// are parsed as the XML archive and read as the element "workspace" with its "layout"; what
// was read writes a file that reads back without warnings and writes the same bytes again.
// Seeds: the workspace files of the frame's tests. No display needed.
#include "fuzz_support.h"

#include "support/mainframe_workspacetexts.h"

#include "tree/docking_component.h"
#include "tree/docking_componentfactory.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"

#include <string>
#include <vector>

namespace {

// Where the main dock panel stands in the file: its common form, its root, then the element
// "panels" with the secondary panels (none of which a file can make).
class LayoutRoot : public docking::DummyHudDockComponent
{
public:
    void serialize(kelm::Archive& archive) override
    {
        serializeBase(archive);
        serializeChild(archive, root, nullptr, this);
        kelm::ArchiveElementScope panels(archive, true);
        if (!archive.isLoading()) {
            archive.beginElement(L"panels");
            for (docking::DockComponentPtr& panel : secondary)
                serializeChild(archive, panel, nullptr, this);
            return;
        }
        if (!archive.beginElement(L"panels"))
            return;
        for (;;) {
            docking::DockComponentPtr read;
            serializeChild(archive, read, nullptr, this);
            if (!read)
                break;
            secondary.push_back(read);
        }
    }

    docking::DockComponentPtr root;
    std::vector<docking::DockComponentPtr> secondary;
};

void registerWindowlessDockedWindows()
{
    static const bool done = [] {
        docking::DockComponentFactory::instance().registerClass<docking::DummyHudDockComponent>(L"DockedWindow");
        return true;
    }();
    (void)done;
}

// False when the text does not parse or holds no workspace layout; a failing node is a
// warning, not a failure.
bool readInto(LayoutRoot& layout, const kelm::String& text, std::vector<kelm::String>& warnings)
{
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.warningSignal().connect([&warnings](const kelm::String& warning) { warnings.push_back(warning); });
    try {
        archive.parse(text);
        kelm::ArchiveElementScope workspace(archive, true);
        if (!archive.beginElement(L"workspace"))
            return false;
        kelm::ArchiveElementScope element(archive, true);
        if (!archive.beginElement(L"layout"))
            return false;
        layout.serialize(archive);
    } catch (const kelm::Exception&) {
        return false;
    }
    return true;
}

kelm::String written(LayoutRoot& layout)
{
    kelm::ArchiveXml archive(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope workspace(archive, true);
        archive.beginElement(L"workspace");
        kelm::ArchiveElementScope element(archive, true);
        archive.beginElement(L"layout");
        layout.serialize(archive);
    }
    kelm::String text;
    archive.toString(text, false);
    return text;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<Bytes> out;
    for (const mainframe_test::WorkspaceText& sample : mainframe_test::workspaceTexts())
        out.push_back(bytesOf(sample.text));
    out.push_back(bytesOf(mainframe_test::dockedPanelWorkspace("UndoHistoryPanel", "Undo History")));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    registerWindowlessDockedWindows();
    const kelm::String input = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    kelm::String first;
    {
        LayoutRoot read;
        std::vector<kelm::String> warnings;
        if (!readInto(read, input, warnings))
            return 0;
        first = written(read);
    }
    LayoutRoot again;
    std::vector<kelm::String> warnings;
    FUZZ_CHECK(readInto(again, first, warnings), "what was written does not read: " + first.toUtf8());
    FUZZ_CHECK(warnings.empty(), "what was written reads with a warning: " + first.toUtf8());
    const kelm::String second = written(again);
    FUZZ_CHECK(second == first, "written again differently:\n" + first.toUtf8() + "\n" + second.toUtf8());
    return 0;
}
