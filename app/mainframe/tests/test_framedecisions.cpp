// The frame's decisions without a window: first placement, what a drop becomes, where the
// demo setup lies, and what the start-up choice dialog offers and does.
#include "frame/mainframe_framedecisions.h"

#include "catalogue/setup_displaytypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using kelm::String;
using namespace mainframe;

namespace {

TEST(InitialPlacement, ShrinksToAPaperShapeOrTakesTheWholeArea)
{
    const struct
    {
        wxRect area;
        wxRect want;
    } cases[] = {
        // 720 high gives 1018 wide: too narrow, the whole area.
        {{0, 0, 1600, 900}, {0, 0, 1600, 900}},
        {{0, 0, 2560, 1400}, {488, 140, 1583, 1120}},
        // 1120 high gives 1583 wide: exactly the area's width fits, one pixel less does not.
        {{0, 0, 1583, 1400}, {0, 140, 1583, 1120}},
        {{0, 0, 1582, 1400}, {0, 0, 1582, 1400}},
        // Centred in the area, wherever it starts (a panel above, a second display).
        {{0, 27, 2560, 1400}, {488, 167, 1583, 1120}},
        {{1920, 0, 2560, 1400}, {2408, 140, 1583, 1120}},
        {{-2560, -100, 2560, 1400}, {-2072, 40, 1583, 1120}},
        // The margin and the width are truncated: 1203 high loses 120 a side, 1361.68 wide.
        {{0, 0, 1800, 1203}, {219, 120, 1361, 963}},
        // Either side of 1024 wide: 725 high gives 1025, 724 high 1023.
        {{0, 0, 1100, 905}, {37, 90, 1025, 725}},
        {{0, 0, 1100, 904}, {0, 0, 1100, 904}},
        // Wider than the area: the whole area.
        {{0, 0, 1300, 1200}, {0, 0, 1300, 1200}},
        // A tiny area shrinks below 1024: the whole area, never a negative size.
        {{0, 0, 300, 200}, {0, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        const wxRect got = initialPlacement(c.area);
        EXPECT_EQ(got, c.want) << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height
                               << " gave " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

TEST(SetupFileTypes, AreTheOpenFiltersExtensionsInLowerCase)
{
    const std::vector<String>& types = setupFileTypes();
    EXPECT_EQ(types.front(), String(L"ksm"));
    EXPECT_EQ(types.back(), String(L"ksmp"));
    EXPECT_THAT(types, testing::Contains(String(L"px76")));
    EXPECT_THAT(types, testing::Contains(String(L"vqt9")));
    for (const String& type : types) {
        EXPECT_EQ(type, String(type.Lower())) << type;
        EXPECT_FALSE(type.Contains(L"*") || type.Contains(L".") || type.Contains(L";")) << type;
    }
    // One per pattern of the filter.
    EXPECT_EQ(types.size(), static_cast<std::size_t>(setupOpenFilter().Freq(L';') + 1));
}

// What the toolkit tells of its loops, as the application hears it: a modal loop's end makes
// the loop around it the active one again, which comes as another "entered" of that loop.
TEST(RunningLoops, CountWhatIsOpenNotTheEvents)
{
    enum Step : char { Enter, Leave };
    struct Event
    {
        Step step;
        int loop;   // 0 the main loop, 1 and on dialogs' loops
        int depth;  // after it
    };
    struct Case
    {
        const char* what;
        std::vector<Event> events;
    } cases[] = {
        {"three dialogs in a row",
         {{Enter, 0, 1}, {Enter, 1, 2}, {Leave, 1, 1}, {Enter, 0, 1}, {Enter, 2, 2}, {Leave, 2, 1}, {Enter, 0, 1},
          {Enter, 3, 2}, {Leave, 3, 1}, {Enter, 0, 1}}},
        {"nested dialogs",
         {{Enter, 0, 1}, {Enter, 1, 2}, {Enter, 2, 3}, {Leave, 2, 2}, {Enter, 1, 2}, {Leave, 1, 1}, {Enter, 0, 1}}},
        // A dialog closed with its frame (the session's end): its loop ends like any other.
        {"a dialog's loop ends before the main loop's",
         {{Enter, 0, 1}, {Enter, 1, 2}, {Leave, 1, 1}, {Enter, 0, 1}, {Leave, 0, 0}}},
        // Loops whose end went untold (a loop the toolkit made only to be active) are over
        // once an outer loop is entered again or left.
        {"an untold end", {{Enter, 0, 1}, {Enter, 1, 2}, {Enter, 2, 3}, {Enter, 0, 1}, {Enter, 3, 2}, {Leave, 0, 0}}},
        {"a loop left that never ran", {{Enter, 0, 1}, {Leave, 5, 1}}},
    };
    for (const Case& c : cases) {
        mainframe::RunningLoops loops;
        const char addresses[8] = {};
        int at = 0;
        for (const Event& event : c.events) {
            if (event.step == Enter)
                loops.entered(&addresses[event.loop]);
            else
                loops.left(&addresses[event.loop]);
            EXPECT_EQ(loops.depth(), event.depth) << c.what << ", event " << at;
            ++at;
        }
    }
}

TEST(DropRouting, EachFileKindGoesItsWay)
{
    const struct
    {
        const wchar_t* path;
        DropAction want;
        const wchar_t* extension;
    } cases[] = {
        {L"/s/dash.ksm", DropAction::OpenSetup, L".ksm"},
        {L"/s/dash.px76.ksm", DropAction::OpenSetup, L".ksm"},
        {L"/s/dash.PX76", DropAction::OpenSetup, L".PX76"},   // setup types compare in lower case
        {L"/s/DASH.KSM", DropAction::OpenSetup, L".KSM"},
        {L"/s/pack.ksmp", DropAction::OpenSetup, L".ksmp"},
        {L"/s/pack.KSMP", DropAction::OpenSetup, L".KSMP"},
        {L"/s/old.vqt", DropAction::OpenSetup, L".vqt"},
        {L"/s/car.dbc", DropAction::ImportCanDatabase, L".dbc"},
        {L"/s/CAR.DBC", DropAction::ImportCanDatabase, L".DBC"},   // a wildcard, regardless of case
        {L"/s/one.ksmscreen", DropAction::ImportScreenPackage, L".ksmscreen"},
        // The screen file is compared exactly.
        {L"/s/one.KSMSCREEN", DropAction::Refuse, L".KSMSCREEN"},
        {L"/s/notes.txt", DropAction::Refuse, L".txt"},
        // With no resolver a shortcut is judged, and refused, by its own extension.
        {L"/s/dash.ksm.lnk", DropAction::Refuse, L".lnk"},
        {L"/s/archive.tar.gz", DropAction::Refuse, L".gz"},
        {L"/s/README", DropAction::Ignore, L""},
        {L"/s/.profile", DropAction::Ignore, L""},
        // A trailing separator leaves no file name, so no extension.
        {L"/s/folder.ksm/", DropAction::Ignore, L""},
    };
    for (const auto& c : cases) {
        const DropRoute route = routeDrop({c.path}, 1);
        EXPECT_EQ(route.action, c.want) << c.path;
        EXPECT_EQ(route.path, String(c.path));
        EXPECT_EQ(route.extension, String(c.extension)) << c.path;
    }
}

TEST(DropRouting, AShortcutIsJudgedByWhatItLeadsTo)
{
    // The resolver answers for the shortcuts it knows and hands any other path back, as an
    // unreadable shortcut does.
    std::vector<String> asked;
    const ShortcutResolver resolve = [&asked](const String& path) -> String {
        asked.push_back(path);
        if (path == L"/s/dash.lnk" || path == L"/s/DASH.LNK")
            return L"/setups/dash.px76.ksm";
        if (path == L"/s/car.lnk")
            return L"/db/car.dbc";
        if (path == L"/s/notes.lnk")
            return L"/doc/notes.txt";
        return path;
    };
    const struct
    {
        const wchar_t* path;
        DropAction want;
        const wchar_t* wantPath;
        const wchar_t* extension;
    } cases[] = {
        {L"/s/dash.lnk", DropAction::OpenSetup, L"/setups/dash.px76.ksm", L".ksm"},
        {L"/s/DASH.LNK", DropAction::OpenSetup, L"/setups/dash.px76.ksm", L".ksm"},
        {L"/s/car.lnk", DropAction::ImportCanDatabase, L"/db/car.dbc", L".dbc"},
        // The refusal names the target's type, not the shortcut's.
        {L"/s/notes.lnk", DropAction::Refuse, L"/doc/notes.txt", L".txt"},
        {L"/s/broken.lnk", DropAction::Refuse, L"/s/broken.lnk", L".lnk"},
        {L"/s/dash.ksm", DropAction::OpenSetup, L"/s/dash.ksm", L".ksm"},
    };
    for (const auto& c : cases) {
        const DropRoute route = routeDrop({c.path}, 1, resolve);
        EXPECT_EQ(route.action, c.want) << c.path;
        EXPECT_EQ(route.path, String(c.wantPath)) << c.path;
        EXPECT_EQ(route.extension, String(c.extension)) << c.path;
    }
    // Only shortcuts are handed to the resolver.
    EXPECT_THAT(asked, testing::Not(testing::Contains(String(L"/s/dash.ksm"))));
    EXPECT_EQ(asked.size(), 5u);
}

TEST(DropRouting, OnlyTheFirstFileOutsideModalLoops)
{
    const std::vector<String> two{L"/s/notes.txt", L"/s/dash.ksm"};
    const DropRoute first = routeDrop(two, 0);
    EXPECT_EQ(first.action, DropAction::Refuse);
    EXPECT_EQ(first.path, String(L"/s/notes.txt"));
    EXPECT_EQ(routeDrop({L"/s/dash.ksm", L"/s/notes.txt"}, 1).action, DropAction::OpenSetup);

    for (const int depth : {2, 3, 10}) {
        const DropRoute route = routeDrop(two, depth);
        EXPECT_EQ(route.action, DropAction::None) << depth;
        EXPECT_TRUE(route.path.empty());
    }
    EXPECT_EQ(routeDrop({}, 0).action, DropAction::None);
}

TEST(DropRouting, TheRefusalNamesTheExtensionWithItsDotAndTheProgram)
{
    EXPECT_EQ(dropRefusalText(L".txt", L"KELM Screen Mill"), String(L"You can't drop files of type '.txt' onto KELM Screen Mill"));
    EXPECT_EQ(dropRefusalText(L".lnk", L"X"), String(L"You can't drop files of type '.lnk' onto X"));
}

TEST(DemoSetupPath, RelativeLinesLieInTheSetupsFolder)
{
    const String folder = L"/home/u/Documents/KELM/ScreenMill/setups";
    const struct
    {
        const wchar_t* line;
        const wchar_t* want;
    } cases[] = {
        {L"", L""},
        {L"demo.px76.ksm", L"/home/u/Documents/KELM/ScreenMill/setups/demo.px76.ksm"},
        {L"cars/gt.ksm", L"/home/u/Documents/KELM/ScreenMill/setups/cars/gt.ksm"},
        {L"/opt/demo/gt.ksm", L"/opt/demo/gt.ksm"},
        // Written on Windows: absolute there, kept as written (it names nothing here).
        {L"C:\\Setups\\gt.ksm", L"C:\\Setups\\gt.ksm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(demoSetupPath(c.line, folder), String(c.want)) << c.line;
}

TEST(DemoSetupPath, ALineThatNamesNoPossibleFileNamesNothing)
{
    const String folder = L"/home/u/Documents/KELM/ScreenMill/setups";
    const wchar_t nulInside[] = L"demo.ksm\0junk";
    const wchar_t nulFirst[] = L"\0demo.ksm";
    const wchar_t absoluteNul[] = L"/opt/demo.ksm\0";
    struct Case
    {
        String line;
        String want;
    } cases[] = {
        {String(nulInside, std::size(nulInside) - 1), L""},
        {String(nulFirst, std::size(nulFirst) - 1), L""},
        {String(absoluteNul, std::size(absoluteNul) - 1), L""},
        {L"demo \uFFFD.ksm", folder + L"/demo \uFFFD.ksm"},
        {L"/opt/demo.ksm", L"/opt/demo.ksm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demoSetupPath(c.line, folder), c.want) << c.line.length();
}

TEST(StartupChoices, ButtonsInOrderLoadLastOnlyWithAPath)
{
    const auto ids = [](const std::vector<StartupChoice>& choices) {
        std::vector<int> found;
        for (const StartupChoice& choice : choices)
            found.push_back(choice.id);
        return found;
    };
    const std::vector<StartupChoice> none = startupChoices(L"", 9, L"KELM Screen Mill");
    EXPECT_THAT(ids(none), testing::ElementsAre(5000, 5002, 5006));
    const std::vector<StartupChoice> last = startupChoices(L"/s/last.ksm", 9, L"KELM Screen Mill");
    ASSERT_THAT(ids(last), testing::ElementsAre(5005, 5000, 5002, 5006));

    EXPECT_EQ(last[0].label, String(L"Load Last Setup"));
    EXPECT_EQ(last[0].note, String(L"/s/last.ksm"));
    EXPECT_EQ(last[0].iconName, "undo.png");
    EXPECT_EQ(last[1].label, String(L"Open Setup..."));
    EXPECT_EQ(last[1].note, String(L"Select a setup from disk."));
    EXPECT_EQ(last[1].iconName, "folder-open.png");
    EXPECT_EQ(last[2].note, String(L"Start a new setup."));
    EXPECT_EQ(last[2].iconName, "new.png");
    EXPECT_EQ(last[3].label, String(L"Exit KELM Screen Mill"));
    EXPECT_EQ(last[3].note, String(L"The application will be closed."));
    EXPECT_EQ(last[3].iconName, "close.png");
}

TEST(StartupChoices, NewSetupAsksOnlyWhenThereIsAChoice)
{
    const struct
    {
        std::size_t offered;
        const wchar_t* want;
    } cases[] = {{0, L"New Setup"}, {1, L"New Setup"}, {2, L"New Setup..."}, {17, L"New Setup..."}};
    for (const auto& c : cases)
        EXPECT_EQ(startupChoices(L"", c.offered, L"P")[1].label, String(c.want)) << c.offered;
}

TEST(StartupChoices, EveryOtherAnswerRunsTheNewSetupDialog)
{
    const struct
    {
        int answer;
        StartupAction want;
    } cases[] = {
        {5005, StartupAction::LoadLastSetup}, {5000, StartupAction::OpenSetup},
        {5006, StartupAction::Quit},          {5002, StartupAction::NewSetupDialog},
        // The close box and Escape.
        {5101, StartupAction::NewSetupDialog}, {0, StartupAction::NewSetupDialog},
        {-1, StartupAction::NewSetupDialog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startupActionFor(c.answer), c.want) << c.answer;
}

} // namespace
