// The status summary as the status bar shows it: the most severe kind with its count, icon and
// tool tip, for the models a setup can have (several kinds, one kind, more messages than the
// tip lists, none, no model); the tint and its fading; the keys that activate a row.
#include "rules/setupcheck_statusrules.h"

#include "document/setup_checkmodel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const kelm::String Tip = L"Setup check warnings/errors. Double click to display items.";

struct Message
{
    int severity;
    const wchar_t* text;
};

void fill(SetupCheckModel& model, const std::vector<Message>& messages)
{
    for (const Message& message : messages) {
        auto item = std::make_unique<SetupCheckItem>();
        item->severity = message.severity;
        item->text = message.text;
        item->sticky = 1;
        model.insertMessage(std::move(item));
    }
}

TEST(SetupCheckStatus, TheMostSevereKindWithItsCountIconAndTheFirstSixOfItsTexts)
{
    const struct
    {
        const char* name;
        std::vector<Message> messages;
        int severity;
        const wchar_t* icon;
        const wchar_t* text;
        const wchar_t* listed;   // what follows the tip and its blank line
    } cases[] = {
        {"errors before warnings, listed in row order",
         {{2, L"w1"}, {1, L"e1"}, {2, L"w2"}, {1, L"e2"}, {1, L"e3"}},
         1, L"error.png", L"3 Error(s)", L"e1\ne2\ne3\n"},
        {"information only, spelled as shown", {{3, L"i1"}, {3, L"i2"}}, 3, L"info.png", L"2 Messages(s)", L"i1\ni2\n"},
        {"eight warnings list six",
         {{2, L"w1"}, {2, L"w2"}, {2, L"w3"}, {2, L"w4"}, {2, L"w5"}, {2, L"w6"}, {2, L"w7"}, {2, L"w8"}},
         2, L"warning.png", L"8 Warning(s)", L"w1\nw2\nw3\nw4\nw5\nw6\n"},
        {"warnings before information", {{3, L"i1"}, {2, L"w1"}}, 2, L"warning.png", L"1 Warning(s)", L"w1\n"},
        {"debug messages last", {{4, L"d1"}, {9, L"odd"}}, 4, L"debug.png", L"1 Debug(s)", L"d1\n"},
        // Rows of no known kind are no issue, but the list is not empty.
        {"only an unknown severity", {{9, L"odd"}}, 0, L"tick.png", L"No Issues", L""},
        {"counts past nine in plain decimal",
         {{1, L"a"}, {1, L"b"}, {1, L"c"}, {1, L"d"}, {1, L"e"}, {1, L"f"}, {1, L"g"}, {1, L"h"}, {1, L"i"}, {1, L"j"},
          {1, L"k"}, {1, L"l"}},
         1, L"error.png", L"12 Error(s)", L"a\nb\nc\nd\ne\nf\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupCheckModel model;
        fill(model, c.messages);
        const SetupCheckStatus status = setupCheckStatus(&model, Tip);
        EXPECT_EQ(status.severity, c.severity);
        EXPECT_EQ(status.icon, c.icon);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.toolTip, Tip + L"\n\n" + c.listed);
    }
}

TEST(SetupCheckStatus, AnEmptyModelAndNoModelShowNoIssuesWithTheTipAlone)
{
    SetupCheckModel empty;
    for (const SetupCheckModel* model : {static_cast<const SetupCheckModel*>(&empty),
                                         static_cast<const SetupCheckModel*>(nullptr)}) {
        const SetupCheckStatus status = setupCheckStatus(model, Tip);
        EXPECT_EQ(status.severity, 0);
        EXPECT_EQ(status.icon, L"tick.png");
        EXPECT_EQ(status.text, L"No Issues");
        EXPECT_EQ(status.toolTip, Tip);
    }
    // A model emptied again by Refresh is back to the tip alone.
    fill(empty, {{1, L"gone"}});
    empty.clear();
    EXPECT_EQ(setupCheckStatus(&empty, Tip).toolTip, Tip);
}

// Channel names are the user's: line breaks, markup characters and great length go into the
// tip unchanged.
TEST(SetupCheckStatus, MessageTextsGoIntoTheTipAsTheyAre)
{
    const kelm::String markup = L"<b>Oil & \"Temp\"</b>\nline two";
    const kelm::String longText(100000, L'x');
    SetupCheckModel model;
    fill(model, {{1, markup.c_str()}});
    fill(model, {{1, longText.c_str()}});
    const SetupCheckStatus status = setupCheckStatus(&model, Tip);
    EXPECT_EQ(status.toolTip, Tip + L"\n\n" + markup + L"\n" + longText + L"\n");
}

TEST(SetupCheckStatus, TheTintOfEachSeverity)
{
    const struct
    {
        int severity;
        wxColour tint;
    } cases[] = {
        {1, {170, 127, 127}}, {2, {170, 170, 127}}, {3, {127, 127, 170}},
        {0, {127, 127, 127}}, {4, {127, 127, 127}}, {-1, {127, 127, 127}}, {5, {127, 127, 127}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusTint(c.severity), c.tint) << c.severity;
}

TEST(SetupCheckStatus, TheTintFadesOverOneSecond)
{
    const struct
    {
        std::int64_t elapsed;
        double fraction;
    } cases[] = {
        {0, 0.0}, {1, 0.001}, {500, 0.5}, {999, 0.999}, {1000, 1.0}, {1001, 1.0}, {60000, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tintFraction(c.elapsed), c.fraction) << c.elapsed;
}

TEST(SetupCheckStatus, ReturnAndTheNumericPadsEnterActivateARow)
{
    const struct
    {
        int key;
        bool activates;
    } cases[] = {
        {13, true}, {370, true}, {32, false}, {10, false}, {27, false}, {9, false}, {369, false}, {371, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(activatesRow(c.key), c.activates) << c.key;
}

} // namespace
