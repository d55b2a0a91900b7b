// The save prompt that guards every replacement of a modified setup: the interaction flags
// first, then "Save Changes?" with its answers, asked again while Save As does not save.
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_setupdecisions.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "options/automation_fileoptions.h"

#include "model/setup_setupmodel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

using kelm::String;
using mainframe::SavePromptReply;
using mainframe::SavePromptStart;
using mainframetest::DialogScript;
using mainframetest::FileChoiceScript;
using mainframetest::pathOf;
using testing::ElementsAre;

namespace fs = std::filesystem;

namespace {

// The tests below script their answers with these ids, and TheOptionsAddDiscardAndSkipAfterSaveAs
// also pins them to 5103, 5104 and 5117, so a renumbering fails there.
constexpr int SaveAs = mainframe::SavePromptSaveAsId;
constexpr int Discard = mainframe::SavePromptDiscardId;
constexpr int Skip = mainframe::SavePromptSkipId;

TEST(SavePromptRules, OnlyThePromptFlagAsksAndWithoutItDiscardDecides)
{
    // Bit 8 decides first: 25 is 16 + 8 + 1 and asks, and 8 | 4 asks as well although the discard
    // bit is set. Without 8, bit 4 goes on, as in 6 or 21. With neither the answer is Refuse, and
    // the bits 1, 2 and 16 change nothing.
    struct Case
    {
        std::uint32_t flags;
        SavePromptStart start;
    } cases[] = {
        {25, SavePromptStart::Ask},   {8, SavePromptStart::Ask},     {8 | 4, SavePromptStart::Ask},
        {4, SavePromptStart::GoOn},   {6, SavePromptStart::GoOn},    {4 | 16 | 1, SavePromptStart::GoOn},
        {0, SavePromptStart::Refuse}, {2, SavePromptStart::Refuse},  {16 | 1, SavePromptStart::Refuse},
        {1 | 2 | 16, SavePromptStart::Refuse},
        // Outside automation the user is asked; an automation call's default goes on unasked.
        {automation::interactiveFileOptions, SavePromptStart::Ask},
        {automation::defaultCallFileOptions, SavePromptStart::GoOn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::savePromptStart(c.flags), c.start) << c.flags;
}

TEST(SavePromptRules, TheOptionsAddDiscardAndSkipAfterSaveAs)
{
    // Keeps only the ids, in the order the choices are listed, so ElementsAre checks the order as
    // well as the membership.
    const auto ids = [](int options) {
        std::vector<int> all;
        for (const auto& choice : mainframe::savePromptChoices(options))
            all.push_back(choice.id);
        return all;
    };
    EXPECT_THAT(ids(0), ElementsAre(SaveAs));
    EXPECT_THAT(ids(1), ElementsAre(SaveAs, Discard));
    EXPECT_THAT(ids(2), ElementsAre(SaveAs, Skip));
    EXPECT_THAT(ids(3), ElementsAre(SaveAs, Discard, Skip));
    // The indexes below rest on option 3 giving Save As, Discard and Skip in that order, as
    // checked just above.
    const auto all = mainframe::savePromptChoices(3);
    EXPECT_EQ(all[0].label, L"Save As...");
    EXPECT_EQ(all[1].icon, "close.png");
    EXPECT_EQ(all[2].note, L"Continue without saving.");

    // The option bits by their names, and the ids the box answers with.
    EXPECT_THAT(ids(mainframe::SavePromptOfferDiscard), ElementsAre(5103, 5104));
    EXPECT_THAT(ids(mainframe::SavePromptOfferSkip), ElementsAre(5103, 5117));
    EXPECT_THAT(ids(mainframe::SavePromptOfferDiscard | mainframe::SavePromptOfferSkip), ElementsAre(5103, 5104, 5117));
    EXPECT_THAT(ids(0), ElementsAre(5103));
}

TEST(SavePromptRules, EveryAnswerButTheSavingOnesStops)
{
    // An id outside the three commands must fall to Stop: a closed box, wxID_OK or a neighbouring
    // number such as 5101 then leaves the edit alone instead of letting the caller replace the
    // setup.
    struct Case
    {
        int id;
        SavePromptReply reply;
    } cases[] = {
        {SaveAs, SavePromptReply::SaveAs}, {Discard, SavePromptReply::GoOn}, {Skip, SavePromptReply::GoOn},
        {wxID_CANCEL, SavePromptReply::Stop}, {wxID_OK, SavePromptReply::Stop}, {0, SavePromptReply::Stop},
        {-1, SavePromptReply::Stop}, {wxID_NONE, SavePromptReply::Stop}, {5101, SavePromptReply::Stop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::savePromptReply(c.id), c.reply) << c.id;
}

class SavePromptTest : public mainframetest::FrameTest
{
protected:
    // The frame holds a new setup with an unsaved edit.
    SetupModel& modifiedSetup()
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value; a failure is
        // reported and the test runs on.
        EXPECT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
        current()->setNotes(L"edited");
        EXPECT_TRUE(current()->isModified());
        return *current();
    }
};

TEST_F(SavePromptTest, WithoutThePromptFlagNothingIsAskedAndDiscardDecides)
{
    modifiedSetup();
    DialogScript script;
    {
        // Each scope lives in its own block, so the two calls run under different flags on the
        // same modified setup.
        const automation::FileOptionsScope discard(automation::discardModifiedFiles);
        EXPECT_TRUE(m_frame->checkAndPromptSaveSetup());
    }
    {
        const automation::FileOptionsScope neither(0);
        EXPECT_FALSE(m_frame->checkAndPromptSaveSetup());
    }
    EXPECT_TRUE(script.shown.empty());
    // Going on does not clear the modified mark; the check only gives permission and leaves the
    // replacing to its caller.
    EXPECT_TRUE(current()->isModified());
}

TEST_F(SavePromptTest, AnUnmodifiedOrMissingSetupIsNotAskedFor)
{
    DialogScript script;
    // No setup is open yet, so this call covers the missing setup; the one after newSetup covers a
    // setup without edits.
    EXPECT_TRUE(m_frame->checkAndPromptSaveSetup());
    EXPECT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    EXPECT_TRUE(m_frame->checkAndPromptSaveSetup());
    EXPECT_TRUE(script.shown.empty());
}

TEST_F(SavePromptTest, DiscardAndSkipGoOnWithNothingSaved)
{
    SetupModel& setup = modifiedSetup();
    // The answers are used up in order: Discard for the first question, Skip for the second.
    DialogScript script({Discard, Skip});
    FileChoiceScript files;
    EXPECT_TRUE(m_frame->promptSaveSetup(AppMainFrame::OfferDiscard));
    EXPECT_TRUE(m_frame->promptSaveSetup(AppMainFrame::OfferSkip));
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[0].title, L"Save Changes?");
    EXPECT_EQ(script.shown[0].heading, L"The setup has unsaved modifications.");
    EXPECT_THAT(script.shown[0].commandIds, ElementsAre(SaveAs, Discard));
    EXPECT_THAT(script.shown[1].commandIds, ElementsAre(SaveAs, Skip));
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(setup.isModified());
    EXPECT_TRUE(setup.filePath().empty());
}

TEST_F(SavePromptTest, CancelOrClosingTheQuestionRefuses)
{
    modifiedSetup();
    DialogScript script({wxID_CANCEL});
    EXPECT_FALSE(m_frame->checkAndPromptSaveSetup());
    EXPECT_EQ(script.shown.size(), 1u);
    EXPECT_TRUE(current()->isModified());
}

TEST_F(SavePromptTest, ASaveAsThatDoesNotSaveAsksAgain)
{
    SetupModel& setup = modifiedSetup();
    // Save As, file dialog cancelled, asked again; Save As, cancelled again, asked a third time;
    // Cancel ends it with false. That makes three questions and two file dialogs.
    DialogScript script({SaveAs, SaveAs, wxID_CANCEL});
    FileChoiceScript files;   // both file dialogs cancelled
    EXPECT_FALSE(m_frame->checkAndPromptSaveSetup());
    EXPECT_EQ(script.shown.size(), 3u);
    EXPECT_EQ(files.shown.size(), 2u);
    EXPECT_TRUE(setup.isModified());
}

TEST_F(SavePromptTest, ASaveAsThatSavesEndsThePrompt)
{
    SetupModel& setup = modifiedSetup();
    DialogScript script({SaveAs, SaveAs});
    // The empty choice is a cancelled file dialog, so the first Save As leads back to the
    // question; the second choice saves. The path has no extension, and the file on disk is
    // expected under the full setup name.
    FileChoiceScript files({String(), pathOf(m_dir / "kept")});
    EXPECT_TRUE(m_frame->checkAndPromptSaveSetup());
    EXPECT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(files.shown.size(), 2u);
    EXPECT_FALSE(setup.isModified());
    EXPECT_TRUE(fs::exists(m_dir / mainframetest::setupFileName("kept")));
}

TEST_F(SavePromptTest, DiscardInCloseMakesANewSetupOfTheSameTypeAfterOnePrompt)
{
    const std::uint16_t type = offeredDisplayTypes(false).back();
    ASSERT_TRUE(m_frame->newSetup(type));
    current()->setNotes(L"edited");
    // Held to the end so that the old setup stays alive: a new one cannot then take its address
    // and pass for it in the comparison below.
    const std::shared_ptr<::Setup> old = m_frame->currentSetup();
    DialogScript script({Discard});
    EXPECT_TRUE(m_frame->closeSetup());
    // Making the new setup inside the close must not raise the question a second time.
    EXPECT_EQ(script.shown.size(), 1u);
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(m_frame->currentSetup(), old);
    EXPECT_EQ(current()->displayDefinition().displayTypeId, type);
    EXPECT_FALSE(current()->isModified());
    EXPECT_TRUE(current()->filePath().empty());
}

TEST_F(SavePromptTest, CancelInCloseLeavesEverythingAsItWas)
{
    modifiedSetup();
    const std::shared_ptr<::Setup> old = m_frame->currentSetup();
    DialogScript script({wxID_CANCEL});
    EXPECT_FALSE(m_frame->closeSetup());
    // The very same object must remain, not an equal one made anew.
    EXPECT_EQ(m_frame->currentSetup(), old);
    EXPECT_TRUE(current()->isModified());
}

} // namespace
