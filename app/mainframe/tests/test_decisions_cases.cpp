// The main window's window-free rules once more, case by case from what a user sees: the
// title, the save prompt's start and answers, which actions a situation enables, the print
// scale, the file dialog's filter rules and the recent-file list's order.
#include "frame/mainframe_commanddecisions.h"
#include "frame/mainframe_framedecisions.h"
#include "frame/mainframe_setupdecisions.h"
#include "menus/mainframe_actionstates.h"
#include "panel/mainframe_apppanel.h"

#include "options/automation_fileoptions.h"

#include "settings_recentfilelist.h"

#include "gui/kelm_gui_wx_filedialog.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using kelm::String;
using namespace mainframe;
namespace fs = std::filesystem;

namespace {

// Runs the main window's decision functions over tables of cases: each row holds the inputs and
// the wanted result, and the loop prints something of the row so that a failure can be traced to
// it. The enabling tests join two sources, the states worked out from the situation and the list
// of held actions, which are off whatever the states say. The recent-file tests differ from the
// rest, as they write the list's real file and rely on their fixture to restore it. They must
// therefore not run beside another process that uses the same file.
constexpr const wchar_t* App = L"KELM Screen Mill";

TEST(TitleCases, FromTheSetupsState)
{
    struct Case
    {
        bool hasSetup;
        const wchar_t* fileName;
        bool modified;
        const wchar_t* want;
    } cases[] = {
        {false, L"", false, L"KELM Screen Mill"},
        // Without a setup neither a stale name nor a stale mark shows.
        {false, L"old.px76.ksm", true, L"KELM Screen Mill"},
        {true, L"", false, L"Untitled - KELM Screen Mill"},
        {true, L"", true, L"*Untitled [Modified] - KELM Screen Mill"},
        {true, L"dash.px76.ksm", false, L"dash.px76.ksm - KELM Screen Mill"},
        {true, L"dash.px76.ksm", true, L"*dash.px76.ksm [Modified] - KELM Screen Mill"},
        {true, L"Fahrzeug \u00FC.ksm", true, L"*Fahrzeug \u00FC.ksm [Modified] - KELM Screen Mill"},
    };
    // A modified setup is marked twice, by the star in front and by [Modified] behind the name. A
    // setup without a file name goes through the same pattern as Untitled.
    for (const Case& c : cases)
        EXPECT_EQ(windowTitle(c.hasSetup, c.fileName, c.modified, App), String(c.want)) << c.want;
}

TEST(PlacementCases, AsWideAsTheAreaIsStillPlaced)
{
    struct Case
    {
        wxRect area;
        wxRect want;
    } cases[] = {
        {{0, 0, 1600, 900}, {0, 0, 1600, 900}},
        {{0, 0, 2560, 1400}, {488, 140, 1583, 1120}},
        // 1120 high gives 1583 wide: exactly the area's width fits, one pixel less does not.
        {{0, 0, 1583, 1400}, {0, 140, 1583, 1120}},
        {{0, 0, 1582, 1400}, {0, 0, 1582, 1400}},
        {{-2560, -100, 2560, 1400}, {-2072, 40, 1583, 1120}},
    };
    // The placed window is centred with halves dropped: in 2560 × 1400 it starts at (2560 - 1583)
    // / 2 = 488 and (1400 - 1120) / 2 = 140. The area's own origin is added, so an area at -2560,
    // -100 gives -2072, 40. Areas that can't hold the window are filled whole.
    for (const Case& c : cases) {
        const wxRect got = initialPlacement(c.area);
        EXPECT_EQ(got, c.want) << c.area.width << "x" << c.area.height << " gave " << got.x << "," << got.y << " "
                               << got.width << "x" << got.height;
    }
}

TEST(DemoSetupPathCases, ALineThatNamesNoPossibleFileNamesNothing)
{
    const String folder = L"/home/u/Documents/KELM/ScreenMill/setups";
    // The NUL sits in the middle of the text, so the rows below pass a length. Built from the bare
    // pointer, the string would end at demo.ksm and the case would test nothing.
    const wchar_t nulInside[] = L"demo.ksm\0junk";
    const wchar_t nulFirst[] = L"\0demo.ksm";
    // The written NUL comes before the literal's own terminator. Taking one off the array size
    // drops the terminator and keeps the written one, so this line differs from the accepted
    // /opt/demo.ksm by that single character.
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
    // A relative name is put behind the folder and an absolute one is kept as it is. A NUL
    // anywhere, even at the very end, gives an empty path. The message shows the length, as a text
    // with a NUL in it prints badly.
    for (const Case& c : cases)
        EXPECT_EQ(demoSetupPath(c.line, folder), c.want) << c.line.length();
}

TEST(SavePromptCases, TheFlagsDecideBeforeAnyQuestion)
{
    using automation::discardModifiedFiles;
    using automation::promptSaveModified;
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        SavePromptStart want;
    } cases[] = {
        {"both clear", 0, SavePromptStart::Refuse},
        {"discard only", discardModifiedFiles, SavePromptStart::GoOn},
        {"prompt only", promptSaveModified, SavePromptStart::Ask},
        {"prompt wins over discard", promptSaveModified | discardModifiedFiles, SavePromptStart::Ask},
        {"outside automation", automation::interactiveFileOptions, SavePromptStart::Ask},
        {"an automation call's default", automation::defaultCallFileOptions, SavePromptStart::GoOn},
        {"unrelated bits only", 1 | 2 | 16, SavePromptStart::Refuse},
    };
    // The prompt bit is looked at first, then the discard bit, and with neither the answer is to
    // refuse. So the interactive options have to contain the prompt bit, and an automation call's
    // default the discard bit without the prompt bit. The last row's bits, 19 together, must not
    // overlap either of them.
    for (const Case& c : cases)
        EXPECT_EQ(savePromptStart(c.flags), c.want) << c.name;
}

TEST(SavePromptCases, EachAnswer)
{
    struct Case
    {
        int id;
        SavePromptReply want;
    } cases[] = {
        {SavePromptSaveAsId, SavePromptReply::SaveAs}, {SavePromptDiscardId, SavePromptReply::GoOn},
        {SavePromptSkipId, SavePromptReply::GoOn},     {wxID_CANCEL, SavePromptReply::Stop},
        {wxID_NONE, SavePromptReply::Stop},            {0, SavePromptReply::Stop},
        {5101, SavePromptReply::Stop},                 {wxID_OK, SavePromptReply::Stop},
    };
    // Three button ids have a meaning of their own and the other ids tried here stop. Cancelling
    // the box or getting an unexpected id thus leaves the modified setup alone, and even wxID_OK
    // is no consent.
    for (const Case& c : cases)
        EXPECT_EQ(savePromptReply(c.id), c.want) << c.id;
}

TEST(SavePromptCases, TheOfferedButtonsFollowTheOptions)
{
    struct Case
    {
        int options;
        // The ids are written as numbers, which pins the values as well as the order of the
        // buttons.
        std::vector<int> ids;
    } cases[] = {
        {0, {5103}},
        {SavePromptOfferDiscard, {5103, 5104}},
        {SavePromptOfferSkip, {5103, 5117}},
        {SavePromptOfferDiscard | SavePromptOfferSkip, {5103, 5104, 5117}},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (const PromptChoice& choice : savePromptChoices(c.options))
            ids.push_back(choice.id);
        // 5103 is there without any option. Discard adds 5104 and skip adds 5117, and with both
        // set they follow in that order.
        EXPECT_EQ(ids, c.ids) << c.options;
    }
}

// ---- Enabling

constexpr std::string_view FileActions[] = {"actions/fileSave", "actions/fileSaveAs", "actions/fileSaveNewVersion"};
constexpr std::string_view ExportActions[] = {"actions/exportRawSetup", "actions/exportSetupBinary",
                                              "actions/exportLockedSetup", "actions/exportLoggerSetup"};
// Each action that depends on an answer of the focused panel has to be listed here. The test that
// turns off one answer at a time counts over this list, and a missing action would make the count
// for its query fall short.
constexpr std::string_view EditAndScreenActions[] = {
    "actions/editCut",      "actions/editCopy",     "actions/editPaste",       "actions/editDelete",
    "actions/selectAll",    "actions/selectNone",   "actions/group",           "actions/ungroup",
    "actions/raise",        "actions/lower",        "actions/raiseToTop",      "actions/lowerToBottom",
    "actions/selectPrevious", "actions/selectNext", "actions/screenClear",     "actions/screenMove",
    "actions/screenDuplicate", "actions/screenImport", "actions/screenExport", "actions/screenEnable",
};

// What the user finds enabled: the rule, with held actions off.
bool enabledFor(const ActionStates& states, std::string_view identifier)
{
    // Being held is asked first, so it wins over a state that says enabled.
    if (isHeld(identifier))
        return false;
    // An identifier without a state counts as off.
    return states.find(identifier).value_or(false);
}

TEST(EnablingCases, TheFileCommandsBySituation)
{
    struct Case
    {
        const char* name;
        // The values are, in order: a setup is open, its kind, it has a file path, it logs, and
        // the answers of the focused panel, where nullopt stands for no such panel.
        EnablingInputs inputs;
        bool open, save, saveAs, newVersion;
    } cases[] = {
        {"no setup", {false, 0, false, false, std::nullopt}, true, false, false, false},
        {"no setup, a panel answering yes", {false, 0, false, false, PanelAnswers::all(true)}, true, false, false,
         false},
        {"new, never saved", {true, 0, false, false, std::nullopt}, true, true, true, false},
        {"opened from a file", {true, 0, true, false, std::nullopt}, true, true, true, true},
        {"locked with a file", {true, LockedSetupKind, true, true, PanelAnswers::all(true)}, true, false, false, false},
    };
    for (const Case& c : cases) {
        const ActionStates states = actionStates(c.inputs);
        EXPECT_EQ(enabledFor(states, "actions/fileOpen"), c.open) << c.name;
        EXPECT_EQ(enabledFor(states, "actions/fileSave"), c.save) << c.name;
        EXPECT_EQ(enabledFor(states, "actions/fileSaveAs"), c.saveAs) << c.name;
        // A new version needs a file to start from, so it is off for a setup that was never saved,
        // while plain saving is on. Opening stays on in all rows.
        EXPECT_EQ(enabledFor(states, "actions/fileSaveNewVersion"), c.newVersion) << c.name;
    }
}

TEST(EnablingCases, ALockedSetupEnablesNoSaveExportEditOrScreenActionWhateverThePanelSays)
{
    for (const bool hasPath : {false, true}) {
        for (const bool logging : {false, true}) {
            // The panel answers yes to everything, and path and logging run through all four
            // combinations, so the locked kind is the only thing left that can turn these actions
            // off.
            const ActionStates states = actionStates({true, LockedSetupKind, hasPath, logging, PanelAnswers::all(true)});
            for (const std::string_view id : FileActions)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            for (const std::string_view id : ExportActions)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            for (const std::string_view id : EditAndScreenActions)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            EXPECT_FALSE(states.screenMenu);
            EXPECT_TRUE(states.find("actions/fileOpen").value_or(false));
        }
    }
}

TEST(EnablingCases, WithoutAFocusedPanelEditAndScreenAreOff)
{
    for (const int kind : {0, 1}) {
        const ActionStates states = actionStates({true, kind, true, true, std::nullopt});
        // The comparison is with an optional holding false: the action must be known and off. One
        // without any state would be nullopt and fail.
        for (const std::string_view id : EditAndScreenActions)
            EXPECT_EQ(states.find(id), std::optional<bool>(false)) << id << " kind " << kind;
        EXPECT_FALSE(states.screenMenu) << kind;
    }
}

TEST(EnablingCases, EachEditAndScreenActionFollowsItsOwnAnswer)
{
    // Every answer yes but one: exactly the actions of that query go off.
    for (std::size_t query = 0; query < PanelQueryCount; ++query) {
        // The answers are built anew in each round, so exactly one is no at a time.
        PanelAnswers answers = PanelAnswers::all(true);
        answers.answers[query] = false;
        const ActionStates states = actionStates({true, 0, true, false, answers});
        std::size_t off = 0;
        for (const std::string_view id : EditAndScreenActions)
            off += states.find(id).value_or(true) ? 0 : 1;
        const bool previousNext = query == static_cast<std::size_t>(PanelQuery::SelectPreviousNext);
        // Select previous and select next share one query, so both go off together.
        EXPECT_EQ(off, previousNext ? 2u : 1u) << "query " << query;
    }
}

TEST(EnablingCases, TheLoggerExportFollowsTheLoggerWhereTheRuleDecides)
{
    for (const bool logging : {false, true}) {
        const ActionStates states = actionStates({true, 0, true, logging, std::nullopt});
        // The states are asked directly and not through enabledFor: this export is held, and
        // enabledFor would answer false with and without logging.
        EXPECT_EQ(states.find("actions/exportLoggerSetup"), std::optional<bool>(logging)) << logging;
        EXPECT_EQ(states.find("actions/exportRawSetup"), std::optional<bool>(true));
    }
    // The logging flag alone isn't enough; without a setup the export stays off.
    EXPECT_EQ(actionStates({false, 0, false, true, std::nullopt}).find("actions/exportLoggerSetup"),
              std::optional<bool>(false));
}

TEST(EnablingCases, HeldActionsAreOffInEveryRow)
{
    const EnablingInputs rows[] = {
        {false, 0, false, false, std::nullopt},
        {true, 0, false, false, std::nullopt},
        {true, 0, true, true, PanelAnswers::all(true)},
        {true, LockedSetupKind, true, true, PanelAnswers::all(true)},
        {true, 1, true, true, PanelAnswers::all(true)},
    };
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(heldActions().empty());
    for (const EnablingInputs& row : rows) {
        const ActionStates states = actionStates(row);
        for (const std::string_view id : heldActions())
            EXPECT_FALSE(enabledFor(states, id)) << id;
    }
    for (const std::string_view id : {"actions/fileConvertSetup", "actions/setupCheck", "actions/uploadToDisplay",
                                      "actions/exportLoggerSetup", "actions/preferences", "actions/checkForUpdate"})
        EXPECT_TRUE(isHeld(id)) << id;
    // These must stay free. If one were held, enabledFor would report it off in each situation,
    // and the file command cases that expect it on would fail.
    for (const std::string_view id : {"actions/fileOpen", "actions/fileSave", "actions/editCut"})
        EXPECT_FALSE(isHeld(id)) << id;
}

// ---- Print scale

TEST(PrintScaleCases, FitsThePictureOnThePage)
{
    struct Case
    {
        int bw, bh, pw, ph;
        double want;
    } cases[] = {
        {400, 300, 2000, 1000, 1000.0 / 300.0},
        {400, 300, 1000, 2000, 2.5},
        {400, 300, 400, 300, 1.0},
        {400, 300, 200, 1000, 0.5},     // smaller than the picture: shrinks
        {300, 300, 1000, 1000, 1000.0 / 300.0},
        {1000, 10, 100, 1, 0.1},        // the height just fits
    };
    // The scale is the smaller of the two ratios, so that both sides fit. 400 × 300 on 2000 × 1000
    // gives 5 and 3.33, and the height decides; on 1000 × 2000 it gives 2.5 and 6.67, and the
    // width does. Thirds have no exact double, hence the tolerance.
    for (const Case& c : cases)
        EXPECT_NEAR(printScale(c.bw, c.bh, c.pw, c.ph), c.want, 1e-9) << c.bw << "x" << c.bh << " on " << c.pw << "x"
                                                                       << c.ph;
}

TEST(PrintScaleCases, NothingToScaleIsZeroNeverInfinite)
{
    const int cases[][4] = {{0, 300, 2000, 1000}, {400, 0, 2000, 1000}, {400, 300, 0, 1000},
                            {400, 300, 2000, 0},  {0, 0, 0, 0},         {-5, 300, 2000, 1000}};
    for (const auto& c : cases) {
        const double scale = printScale(c[0], c[1], c[2], c[3]);
        // A plain division by a width of 0 would give infinity, and 0 by 0 no number at all. A
        // side of zero or less on the picture, or a page side of zero, has to be caught before
        // dividing.
        EXPECT_TRUE(std::isfinite(scale)) << c[0] << "x" << c[1] << " on " << c[2] << "x" << c[3];
        EXPECT_EQ(scale, 0.0) << c[0] << "x" << c[1] << " on " << c[2] << "x" << c[3];
    }
}

// ---- File dialog filters

TEST(FileDialogFilterCases, IndexAndPattern)
{
    // A wildcard is a row of description and pattern pairs, all parted by bars. The index counts
    // pairs and not parts, so index 1 is All Files with the pattern *.
    const String firmware = L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*";
    const String three = L"A (*.a)|*.a|B (*.b)|*.b|C (*.c)|*.c";
    struct Case
    {
        const String* wildcard;
        const wchar_t* extension;
        int index;
    } cases[] = {
        {&firmware, L"bin", 0},
        {&firmware, L"", 0},
        {&three, L"*.a", 0},
        {&three, L"*.b", 1},
        {&three, L"*.c", 2},
        {&three, L"*.d", 0},
        {&three, L"*.B", 0},   // case counts
    };
    // The bare ending bin and the full pattern *.b are both accepted. Without a match, and for an
    // empty extension, the answer is 0, the same as for a match on the first filter, so a caller
    // can't tell the two apart.
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::wx::fileDialogFilterIndex(*c.wildcard, c.extension), c.index) << c.extension;

    EXPECT_EQ(kelm::gui::wx::fileDialogFilterPattern(firmware, 0), String(L"*.bin"));
    EXPECT_EQ(kelm::gui::wx::fileDialogFilterPattern(firmware, 1), String(L"*"));
    EXPECT_EQ(kelm::gui::wx::fileDialogFilterPattern(three, 2), String(L"*.c"));
    // Three pairs have the indexes 0 to 2. Beyond either end the pattern is empty.
    EXPECT_EQ(kelm::gui::wx::fileDialogFilterPattern(three, 3), String());
    EXPECT_EQ(kelm::gui::wx::fileDialogFilterPattern(three, -1), String());
}

// ---- Recent files

// Each addition writes the list's own file: the file found before is put back afterwards.
class RecentFileCases : public testing::Test
{
protected:
    RecentFileCases()
    {
        // With an error code, exists answers false on trouble and doesn't throw.
        std::error_code missing;
        if (fs::exists(file(), missing))
            m_before = testsupport::readFile(file());
    }
    // The fixture is destroyed after each test, also after a failed assertion, so the file found
    // before comes back in either case.
    ~RecentFileCases() override
    {
        std::error_code ignored;
        if (m_before)
            testsupport::writeFile(file(), *m_before);
        else
            fs::remove(file(), ignored);
    }
    static fs::path file() { return fs::path(RecentFileList::recentFilesPath().ToStdString(wxConvUTF8)); }
    // Empty means that there was no file. An existing file without content is an empty string
    // instead and is written back as such.
    std::optional<std::string> m_before;

    static std::vector<String> paths(std::initializer_list<const wchar_t*> list)
    {
        return std::vector<String>(list.begin(), list.end());
    }
    RecentFileList list;
};

TEST_F(RecentFileCases, TheLatestLeadsAndTenAreKept)
{
    for (int i = 1; i <= 12; ++i)
        list.add(String::Format(L"/s/%d.ksm", i));
    // Of twelve additions the last ten stay, from 12 down to 3; 1 and 2 have dropped off the end.
    ASSERT_EQ(list.count(), RecentFileList::MaxFiles);
    EXPECT_EQ(list.entry(0), String(L"/s/12.ksm"));
    EXPECT_EQ(list.entry(9), String(L"/s/3.ksm"));
    EXPECT_EQ(list.lastFile(), String(L"/s/12.ksm"));
    EXPECT_TRUE(list.dirty());
}

TEST_F(RecentFileCases, AnEqualPathMovesFrontAndAFullListLosesNothingElse)
{
    for (int i = 1; i <= 10; ++i)
        list.add(String::Format(L"/s/%d.ksm", i));
    // Moving an entry of a full list is no insertion: the oldest stays.
    list.add(L"/s/5.ksm");
    std::vector<String> want;
    want.push_back(L"/s/5.ksm");
    // The wanted order is 5, 10, 9, 8, 7, 6, 4, 3, 2, 1: the moved path leads and the others keep
    // their order.
    for (int i = 10; i >= 1; --i) {
        if (i != 5)
            want.push_back(String::Format(L"/s/%d.ksm", i));
    }
    EXPECT_EQ(list.files(), want);

    // The oldest one, moved front.
    list.add(L"/s/1.ksm");
    EXPECT_EQ(list.count(), 10u);
    EXPECT_EQ(list.entry(0), String(L"/s/1.ksm"));
    EXPECT_EQ(list.entry(1), String(L"/s/5.ksm"));
    // Now 1 leads and 5 is second, so 2 has become the last.
    EXPECT_EQ(list.entry(9), String(L"/s/2.ksm"));
}

TEST_F(RecentFileCases, OnlyTheSameCharactersAreTheSamePath)
{
    list.add(L"/s/Dash.ksm");
    list.add(L"/s/dash.ksm");
    list.add(L"/s/dash.ksm");
    // Paths that differ only in case are two entries. The third addition repeats the second, which
    // already leads, and changes nothing in the list.
    EXPECT_EQ(list.files(), paths({L"/s/dash.ksm", L"/s/Dash.ksm"}));
}

TEST_F(RecentFileCases, AnAdditionAnnouncesItself)
{
    int changes = 0;
    list.changed.connect([&changes] { ++changes; });
    list.add(L"/s/a.ksm");
    list.add(L"/s/a.ksm");
    // The second addition leaves the list as it was and is announced all the same.
    EXPECT_EQ(changes, 2);
    // Index 10 lies beyond the most the list can hold, index 1 only beyond what it holds now. Both
    // give an empty string and no failure.
    EXPECT_EQ(list.entry(10), String());
    EXPECT_EQ(list.entry(1), String());
}

} // namespace
