// The multiplex spin box: its delegate's value, texts, steps and typed texts; the box's
// multiplexor, which only the user's changes report, and its drop-down menu, whose entries a
// test chooses in place of the user. Screenshot "multiplexspinbox"; the menu's entries go to
// the test log.
#include "widgets/can_multiplexspinbox.h"

#include "support/actions_testresources.h"

#include "gui/commands/kelm_gui_wx_menu.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kelm::String;
using kelm::Variant;

namespace {

TEST(CanMultiplexSpinDelegate, StepsRunFromMultiplexorThroughOffToTheIndices)
{
    CanMultiplexSpinDelegate delegate;
    EXPECT_EQ(delegate.number(), -1);
    EXPECT_EQ(delegate.text().toUtf8(), "Off");
    EXPECT_TRUE(delegate.step(-1));
    EXPECT_EQ(delegate.text().toUtf8(), "Multiplexor");
    EXPECT_FALSE(delegate.step(-1)) << "Multiplexor is the lower end";
    EXPECT_EQ(delegate.number(), -2);
    EXPECT_TRUE(delegate.step(1));
    EXPECT_TRUE(delegate.step(1));
    EXPECT_EQ(delegate.text().toUtf8(), "0");
    EXPECT_TRUE(delegate.step(1));
    EXPECT_EQ(delegate.text().toUtf8(), "1");
    EXPECT_TRUE(delegate.step(-100));
    EXPECT_EQ(delegate.number(), -2);

    EXPECT_TRUE(delegate.setValue(Variant(std::int64_t{4294967295})));
    EXPECT_EQ(delegate.text().toUtf8(), "4294967295");
    EXPECT_FALSE(delegate.step(1)) << "the largest index is the upper end";
    EXPECT_FALSE(delegate.setValue(Variant(std::int64_t{1} << 40)));
    EXPECT_EQ(delegate.value().toInt64(), 4294967295);
}

TEST(CanMultiplexSpinDelegate, TypedTexts)
{
    const struct
    {
        const wchar_t* text;
        bool accepted;
        std::int64_t value;
    } cases[] = {
        {L"MULTIPLEXOR", true, -2}, {L"", true, -1},       {L"0x10", true, 16},      {L"7", true, 7},
        {L"abc", false, 7},         {L"-5", true, -2},     {L"off", true, -1},       {L"99999999999", true, 4294967295},
        {L"0x", false, 4294967295}, {L"$1F", true, 31},    {L"\u00e9\u4e2d", false, 31},
        {L"99999999999999999999999", false, 31},          {L"multiplexor", true, -2},
    };
    CanMultiplexSpinDelegate delegate;
    for (const auto& c : cases) {
        const String text(c.text);
        EXPECT_EQ(delegate.setText(text), c.accepted) << text.toUtf8();
        EXPECT_EQ(delegate.number(), c.value) << text.toUtf8();
    }
}

class CanMultiplexSpinBoxTest : public ::testing::Test
{
protected:
    CanMultiplexSpinBoxTest()
    {
        actions_test::loadShippedIcons();
        box = new CanMultiplexSpinBox(frame.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(box, 0, wxEXPAND | wxALL, 8);
        frame->SetSizer(sizer);
        frame->SetClientSize(wxSize(220, 60));
        frame->Layout();
        frame->Show();
        testsupport::runPendingEvents();
        box->multiplexorChanged.connect([this](const CanMultiplexor& m) { heard.push_back(m); });
    }

    ~CanMultiplexSpinBoxTest() override
    {
        CanMultiplexSpinBox::setMenuPresenter(std::move(m_previousPresenter));
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runPendingEvents();
    }

    // The menu's entries as it shows them, and the one of that label chosen.
    void chooseFromMenu(const std::string& label)
    {
        m_previousPresenter = CanMultiplexSpinBox::setMenuPresenter(
            [this, label](CanMultiplexSpinBox&, kelm::gui::wx::MenuPopup& menu, const wxPoint& at) {
                shownAt = at;
                entries.clear();
                kelm::gui::wx::MenuItem* chosen = nullptr;
                for (wxMenuItem* item : menu.GetMenuItems()) {
                    entries.push_back(String(item->GetItemLabelText()).toUtf8());
                    if (entries.back() == label)
                        chosen = dynamic_cast<kelm::gui::wx::MenuItem*>(item);
                }
                if (chosen != nullptr && chosen->handler)
                    chosen->handler();
            });
        box->onDropButton();
    }

    struct FrameDeleter
    {
        void operator()(wxFrame* window) const
        {
            if (window != nullptr)
                window->Destroy();
        }
    };
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Multiplex", wxPoint(40, 40))};
    CanMultiplexSpinBox* box = nullptr;
    std::vector<CanMultiplexor> heard;
    std::vector<std::string> entries;
    wxPoint shownAt;

private:
    CanMultiplexSpinBox::MenuPresenter m_previousPresenter;
};

std::string shown(CanMultiplexSpinBox& box)
{
    return String(box.textEdit()->GetValue()).toUtf8();
}

TEST_F(CanMultiplexSpinBoxTest, SetMultiplexorShowsTheValueAndNeverReportsIt)
{
    EXPECT_EQ(box->multiplexor(), CanMultiplexor{});
    EXPECT_EQ(shown(*box), "Off");
    for (const CanMultiplexor m : {CanMultiplexor{2, 4294967295u}, CanMultiplexor{1, 0}, CanMultiplexor{0, 0},
                                   CanMultiplexor{2, 3}}) {
        box->setMultiplexor(m);
        EXPECT_EQ(box->multiplexor(), m);
    }
    EXPECT_EQ(shown(*box), "3");
    EXPECT_TRUE(heard.empty());
}

TEST_F(CanMultiplexSpinBoxTest, TheUsersStepsAndTextsReportChangedMultiplexorsOnce)
{
    box->step(-1);
    box->step(-1);
    ASSERT_EQ(heard.size(), 1u) << "the second step down stays at Multiplexor";
    EXPECT_EQ(heard.back(), (CanMultiplexor{1, 0}));
    EXPECT_EQ(shown(*box), "Multiplexor");
    box->step(1);
    box->step(1);
    EXPECT_EQ(heard.back(), (CanMultiplexor{2, 0}));
    EXPECT_EQ(shown(*box), "0");

    heard.clear();
    EXPECT_TRUE(box->setText(L"0x10"));
    EXPECT_TRUE(box->setText(L"16"));
    ASSERT_EQ(heard.size(), 1u) << "an accepted text of the same value reports nothing";
    EXPECT_EQ(heard.back(), (CanMultiplexor{2, 16}));
    EXPECT_FALSE(box->setText(L"abc"));
    EXPECT_EQ(shown(*box), "16") << "the previous text comes back";
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(box->setText(L"-5"));
    EXPECT_EQ(heard.back(), (CanMultiplexor{1, 0}));
}

TEST_F(CanMultiplexSpinBoxTest, TheMenuReportsOnlyAChangedChoice)
{
    box->setMultiplexor({2, 3});
    chooseFromMenu("m=3");
    EXPECT_TRUE(heard.empty());
    std::vector<std::string> expected{"Off", "Multiplexor"};
    for (int index = 0; index < 16; ++index)
        expected.push_back("m=" + std::to_string(index));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(shownAt, wxPoint(0, box->GetSize().GetHeight() - 1)) << "below the box, one pixel up";

    box->setMultiplexor({0, 0});
    chooseFromMenu("m=3");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), (CanMultiplexor{2, 3}));
    EXPECT_EQ(shown(*box), "3");
    chooseFromMenu("Multiplexor");
    EXPECT_EQ(heard.back(), (CanMultiplexor{1, 0}));
    EXPECT_EQ(heard.size(), 2u);
    chooseFromMenu("none of them");
    EXPECT_EQ(heard.size(), 2u) << "a closed menu chose nothing";
}

TEST_F(CanMultiplexSpinBoxTest, SeveralSignalsShowMultipleUntilTheUserChooses)
{
    box->setMultiplexor({2, 5});
    box->showMultipleValues();
    EXPECT_EQ(shown(*box), "{Multiple}");
    EXPECT_EQ(box->multiplexor(), (CanMultiplexor{2, 5}));
    frame->Update();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(box, "multiplexspinbox");
    chooseFromMenu("m=1");
    std::cout << "multiplexspinbox menu:";
    for (const std::string& entry : entries)
        std::cout << " [" << entry << "]";
    std::cout << "\n";
    EXPECT_EQ(shown(*box), "1");
    EXPECT_EQ(heard, (std::vector<CanMultiplexor>{{2, 1}}));
    ASSERT_NE(box->dropButton(), nullptr);
    EXPECT_GT(box->dropButton()->GetPosition().x, box->textEdit()->GetPosition().x) << "at the right end";
}

} // namespace
