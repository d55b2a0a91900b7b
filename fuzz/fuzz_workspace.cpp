// The saved workspace layout read by a main dock panel: any bytes parsed as the XML archive
// and read as the panel's "layout" element, then laid out at a fixed size (no window may get
// a negative size, whatever the size records say). What the panel writes reads into a fresh
// panel without warnings and writes the same bytes again. Runs under xvfb-run: the panel,
// its sashes, the document windows and the docked windows with their captions and tab strips
// are real windows.
#include "fuzz_support.h"

#include "docking_testsupport.h"

#include "base/kelm_exception.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_settingsstore.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using docking_test::TestMainPanel;

// The toolkit's application object: docked windows look their button pictures up through it.
class HarnessApp : public kelm::gui::wx::App
{
public:
    kelm::ISettings& userSettings() override { return m_settings; }
    kelm::String tempFileName(const kelm::String& stem) override { return stem; }

private:
    kelm::Settings m_settings;
};

// The toolkit and the font configuration keep some of what they allocate at start beyond
// their own reach, so start-up runs with leak tracking off, once.
wxFrame& host()
{
    static wxFrame* const frame = [] {
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_disable();
#endif
        static int argc = 1;
        static char name[] = "fuzz_workspace";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new HarnessApp()); // the toolkit owns its application object
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            std::abort();
        static docking_test::WindowArchiveScope windows;
        auto* made = new wxFrame(nullptr, wxID_ANY, L"workspace", wxPoint(200, 150), wxSize(700, 500));
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_enable();
#endif
        return made;
    }();
    return *frame;
}

// A main dock panel of the host frame, destroyed with the scope.
struct PanelScope
{
    PanelScope() : panel(new TestMainPanel(&host())) { panel->SetSize(0, 0, 600, 400); }
    ~PanelScope() { panel->Destroy(); }
    PanelScope(const PanelScope&) = delete;
    PanelScope& operator=(const PanelScope&) = delete;
    TestMainPanel* panel; // owned by the frame
};

// Reads text as the panel's layout without laying it out; false when the text holds no
// "layout" element or the read fails.
bool readInto(TestMainPanel& panel, const std::string& text, std::vector<kelm::String>& warnings)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    try {
        archive.parse(text.data(), text.data() + text.size());
    } catch (const kelm::Exception&) {
        return false;
    }
    archive.warningSignal().connect([&warnings](const kelm::String& warning) { warnings.push_back(warning); });
    if (!archive.beginElement(L"layout"))
        return false;
    panel.setLayoutEnabled(false);
    try {
        panel.serialize(archive);
    } catch (const kelm::Exception&) {
        return false;
    }
    archive.endElement();
    return true;
}

std::string written(TestMainPanel& panel)
{
    return docking_test::writeLayout([&panel](kelm::Archive& archive) { panel.serialize(archive); });
}

void checkSizes(wxWindow& window, const std::string& text)
{
    for (wxWindow* child : window.GetChildren()) {
        const wxSize size = child->GetSize();
        FUZZ_CHECK(size.x >= 0 && size.y >= 0,
                   "a window of " + std::to_string(size.x) + "x" + std::to_string(size.y) + " from " + fuzz::hex(text));
        checkSizes(*child, text);
    }
}

} // namespace

namespace fuzz {

std::vector<Bytes> seeds()
{
    const char* const component = "<component class=\"DockSplitter\" split=\"Horizontal\" proportion=\"0.25\" "
                                  "size1=\"150\" size2=\"446\">";
    return {
        bytesOf("<layout><size priority=\"0\"><horz size=\"600\"/><vert size=\"400\"/></size>"
                + std::string(component)
                + "<size priority=\"0\"><horz position=\"0\" size=\"600\" min=\"0\" max=\"3000\" autohide=\"-1\" "
                  "best=\"-1\" frac1=\"0.125\" frac2=\"0\" priority=\"0\"/></size>"
                  "<component class=\"DockDocument\"><size priority=\"1\"/><window class=\"TestPanel\" value=\"42\"/>"
                  "</component>"
                  "<component class=\"DockSplitter\" split=\"Vertical\"><component class=\"DockDocument\">"
                  "<size priority=\"1\"/><window class=\"testpanel\" value=\"7\"/></component></component>"
                  "</component><panels/></layout>"),
        bytesOf("<layout><component class=\"dockSPLITTER\" split=\"Diagonal\" proportion=\"-3\" size1=\"-2147483648\" "
                "size2=\"2147483647\"><size><horz size=\"-5\" min=\"-10\" max=\"-1\" best=\"99999999\"/></size>"
                "<component class=\"DockPanel\"/><component class=\"Nonsense\"/></component>"
                "<panels><component class=\"DockPanel\"/></panels></layout>"),
        bytesOf("<layout state=\"Hidden\" unhidden=\"Floating\"><component class=\"DockDocument\" state=\"AutoHide\">"
                "<size priority=\"many\"/></component></layout>"),
        bytesOf("<layout><panels/><panels/><component class=\"DockSplitter\"/><component class=\"DockSplitter\"/>"
                "</layout>"),
        // Docked windows: two tabs, the second active; one hidden window without title bar or
        // border; one whose window does not come back.
        bytesOf("<layout><component class=\"DockSplitter\" split=\"Horizontal\">"
                "<component class=\"DockedWindow\" show_title_bar=\"1\" show_border=\"1\">"
                "<size priority=\"0\"><horz size=\"10\" min=\"120\"/><vert size=\"300\"/></size>"
                "<windows><info title=\"Files\"><window class=\"TestPanel\" value=\"1\"/>"
                "<best_size width=\"200\" height=\"-1\"/></info>"
                "<info active=\"1\" title=\"Undo\" attributes=\"DockedWindowNonDestructiveClose\" hidden=\"0\">"
                "<window class=\"TestPanel\" value=\"2\"/></info></windows></component>"
                "<component class=\"DockedWindow\" show_title_bar=\"0\" show_border=\"0\" state=\"Hidden\" "
                "unhidden=\"AutoHide\"><info title=\"\" hidden=\"1\"><window class=\"TestPanel\"/></info>"
                "</component></component>"
                "<component class=\"DockedWindow\"><info title=\"gone\"><window class=\"Unknown\"/></info>"
                "</component><panels/></layout>"),
    };
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string first;
    {
        PanelScope read;
        std::vector<kelm::String> warnings;
        if (!readInto(*read.panel, input, warnings))
            return 0;
        first = written(*read.panel);
        read.panel->setLayoutEnabled(true);
        read.panel->layout();
        checkSizes(*read.panel, input);
    }
    PanelScope again;
    std::vector<kelm::String> warnings;
    FUZZ_CHECK(readInto(*again.panel, first, warnings), "what the panel wrote does not read: " + first);
    FUZZ_CHECK(warnings.empty(), "what the panel wrote reads with a warning: " + first);
    const std::string second = written(*again.panel);
    FUZZ_CHECK(second == first, "written again differently:\n" + first + "\n" + second);
    return 0;
}
