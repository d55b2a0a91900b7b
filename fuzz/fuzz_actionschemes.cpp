// The files a user may bring from elsewhere for the shortcuts and the recent-files menu: any
// bytes written to a file of the harness's own folder, read as a shortcut scheme by a model
// of a registry of test actions and as a recent-files list. The archive's errors are
// answers; anything else thrown is a fault. A scheme that reads saves a file that reads into a
// fresh model with the same rows and name; a list that reads holds at most ten paths and
// writes a file that reads back as the same list. Runs under xvfb-run: the actions belong to
// a real frame.
#include "fuzz_support.h"

#include "registry/actions_registry.h"
#include "schemes/actions_groupmodel.h"
#include "settings_recentfilelist.h"
#include "support/actions_testactions.h"

#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsstore.h"

#include <wx/app.h>
#include <wx/init.h>

#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::String;

// The toolkit's application object, over settings of its own.
class HarnessApp : public kelm::gui::wx::App
{
public:
    kelm::ISettings& userSettings() override { return m_settings; }
    String tempFileName(const String& stem) override { return stem; }

private:
    kelm::Settings m_settings;
};

class NoHandlers : public actions::AppMainFrameHandlers
{
};

// The folder the input and what is written from it go to; removed at exit.
struct Folder
{
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-actionschemes-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    String file(const char* name) const { return String::fromUtf8((path / name).string()); }

    fs::path path;
};

// The toolkit started over an application object of the harness.
struct Toolkit
{
    explicit Toolkit(const Folder& folder)
    {
        // Any path the readers work out stays in the harness's folder, not the user's home.
        kelm::AppDataFolderOverride() = String::fromUtf8((folder.path / "data").string());
        static int argc = 1;
        static char name[] = "fuzz_actionschemes";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new HarnessApp()); // the toolkit owns its application object
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            std::abort();
    }
};

// Made once: the toolkit, a frame and the registry of test actions.
struct Harness
{
    Harness()
    {
        actions_test::addTestActions(actions, frame, registry);
    }

    Folder folder;
    Toolkit toolkit{folder};
    NoHandlers handlers;
    kelm::gui::wx::Frame* frame = new kelm::gui::wx::Frame(nullptr, L"schemes"); // the toolkit's, for the run
    actions::ActionRegistry registry{*frame, handlers};
    std::deque<actions_test::OwnedAction> actions;
};

// The toolkit and the font configuration keep some of what they allocate at start beyond
// their own reach, so start-up runs with leak tracking off, once.
Harness& harness()
{
    static Harness* const made = [] {
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_disable();
#endif
        static Harness instance;
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_enable();
#endif
        return &instance;
    }();
    return *made;
}

using Keys = std::vector<std::pair<int, int>>;

Keys keysOf(const actions::ActionGroupModel& model)
{
    Keys keys;
    for (const actions::ActionGroupPtr& group : model.rows()) {
        for (const actions::ActionInfo& row : group->rows().rows())
            keys.emplace_back(row.flags(), row.keyCode());
    }
    return keys;
}

void writeBytes(const String& path, const std::string& bytes)
{
    std::ofstream(path.toUtf8(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void schemeRoute(Harness& h, const String& input, const std::string& bytes)
{
    actions::ActionGroupModel model(h.registry);
    try {
        FUZZ_CHECK(model.load(input), "an existing file is reported missing");
    } catch (const kelm::ArchiveException&) {
        return;
    }
    const String again = h.folder.file("again.kelmsmact");
    try {
        model.save(again, String());
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a scheme that read does not save: " + e.message().toUtf8() + "\n" + fuzz::hex(bytes));
    }
    actions::ActionGroupModel second(h.registry);
    try {
        FUZZ_CHECK(second.load(again), "the saved scheme is missing");
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a saved scheme does not read: " + e.message().toUtf8() + "\n" + fuzz::hex(bytes));
    }
    FUZZ_CHECK(keysOf(second) == keysOf(model), "the rows change between saving and reading: " + fuzz::hex(bytes));
    FUZZ_CHECK(second.schemeName == model.schemeName,
               "the name changes: \"" + model.schemeName.toUtf8() + "\" became \"" + second.schemeName.toUtf8() + "\"");
}

void recentRoute(Harness& h, const String& input, const std::string& bytes)
{
    RecentFileList list;
    try {
        list.load(input);
    } catch (const kelm::ArchiveException&) {
        return;
    }
    FUZZ_CHECK(list.count() <= RecentFileList::MaxFiles, std::to_string(list.count()) + " paths from " + fuzz::hex(bytes));
    FUZZ_CHECK(list.entry(list.count()).empty(), "an entry past the end: " + fuzz::hex(bytes));

    kelm::ArchiveXml archive(kelm::Archive::Save);
    archive.setNewlines(true);
    list.serialize(archive);
    String text;
    archive.toString(text, true);
    const String again = h.folder.file("again.xml");
    writeBytes(again, text.toUtf8());
    RecentFileList second;
    try {
        second.load(again);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written list does not read: " + e.message().toUtf8() + "\n" + text.toUtf8());
    }
    FUZZ_CHECK(second.files() == list.files(), "the paths change: " + text.toUtf8());
    FUZZ_CHECK(second.lastFile() == list.lastFile(), "the last file changes: " + text.toUtf8());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const std::string emptyGroups = "<group name=\"File\"/><group name=\"Edit\"/><group name=\"View\"/>"
                                    "<group name=\"Screen\"/><group name=\"Tools\"/><group name=\"Configure\"/>"
                                    "<group name=\"Context Menu\"/>";
    return {
        // What a model of defaults saves.
        bytesOf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<actions name=\"\">\n" +
                emptyGroups + "\n</actions>\n"),
        // A scheme with every group, an unknown one, a wrong-group row and a removed shortcut.
        bytesOf("<actions name=\"Mine &amp; yours\">"
                "<group name=\"File\"><action name=\"actions/fileSave\" accel=\"Ctrl+Shift+F2\"/>"
                "<action name=\"actions/editCopy\" accel=\"F5\"/></group>"
                "<group name=\"Edit\"><action name=\"actions/undo\" accel=\"\"/>"
                "<action name=\"actions/editCut\" accel=\"Ctrl+C\"/></group>"
                "<group name=\"View\"><action name=\"actions/toggleFullscreen\" accel=\"Alt+Enter\"/></group>"
                "<group name=\"Screen\"><action name=\"actions/screenClear\" accel=\"Ctrl+Alt+Del\"/></group>"
                "<group name=\"Tools\"><action name=\"actions/programClock\" accel=\"Shift+F12\"/></group>"
                "<group name=\"Configure\"><action name=\"actions/preferences\" accel=\"Ctrl+,\"/></group>"
                "<group name=\"Context Menu\"><action name=\"actions/context/renameView\" accel=\"F2\"/></group>"
                "<group name=\"Other\"><action name=\"actions/fileNew\" accel=\"F3\"/></group></actions>"),
        // An accel of every form: modifier orders, hyphens and letter cases, function keys, named
        // keys, keypad keys, punctuation, bare letters, and texts that do not parse.
        bytesOf("<actions><group name=\"Edit\">"
                "<action name=\"actions/undo\" accel=\"Alt+Ctrl+Shift+Z\"/>"
                "<action name=\"actions/redo\" accel=\"shift-alt-CTRL-y\"/>"
                "<action name=\"actions/undoHistory\" accel=\"F24\"/>"
                "<action name=\"actions/editCut\" accel=\"Ctrl+Delete\"/>"
                "<action name=\"actions/editCopy\" accel=\"Ctrl+Ins\"/>"
                "<action name=\"actions/editPaste\" accel=\"Shift+Insert\"/>"
                "<action name=\"actions/editDelete\" accel=\"Back\"/>"
                "<action name=\"actions/selectAll\" accel=\"Ctrl+KP_ADD\"/>"
                "<action name=\"actions/selectNone\" accel=\"Ctrl+Num +\"/>"
                "<action name=\"actions/group\" accel=\"Ctrl++\"/>"
                "<action name=\"actions/ungroup\" accel=\"Ctrl+-\"/>"
                "<action name=\"actions/raise\" accel=\"PgUp\"/>"
                "<action name=\"actions/lower\" accel=\"Page Down\"/>"
                "<action name=\"actions/raiseToTop\" accel=\"Ctrl+Home\"/>"
                "<action name=\"actions/lowerToBottom\" accel=\"a\"/>"
                "<action name=\"actions/selectPrevious\" accel=\"Space\"/>"
                "<action name=\"actions/selectNext\" accel=\"Ctrl+Nonsense\"/>"
                "<action name=\"actions/undo\" accel=\"F25\"/>"
                "<action name=\"actions/redo\" accel=\"Ctrl+\"/>"
                "<action name=\"actions/redo\" accel=\"Ctrl+&#233;\"/>"
                "<action name=\"actions/redo\" accel=\"x+y\"/>"
                "<action name=\"actions/redo\" accel=\"Esc\"/>"
                "</group></actions>"),
        // A recent-files file.
        bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recent_files last_file=\"/setups/c.ksm\">\n"
                "\t<files length=\"3\">\n\t\t<item>/setups/c.ksm</item>\n\t\t<item>/home/u/b &amp; c.ksm</item>\n"
                "\t\t<item>C:\\Setups\\a.ksm</item>\n\t</files>\n</recent_files>\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Harness& h = harness();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const String input = h.folder.file("input");
    writeBytes(input, bytes);
    schemeRoute(h, input, bytes);
    recentRoute(h, input, bytes);
    return 0;
}
