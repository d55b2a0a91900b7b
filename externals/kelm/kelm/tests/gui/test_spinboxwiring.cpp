// The bindings inside the spin boxes: the arrow buttons' clicks, the edit's commit and Enter,
// each guarded on the spin box, and how the boxes come apart.
#include "gui/edits/kelm_gui_wx_spinbox.h"

#include "test_gui_app.h"

#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "test_editsupport.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

using testgui::retype;
using testgui::loseFocus;

// The numeric boxes are driven through a Buddyable pointer further down. Checking the bases at
// compile time makes a change of them stop the build.
static_assert(std::is_base_of_v<Buddyable, SpinBox> && std::is_base_of_v<Buddyable, SpinBoxDouble>);
static_assert(!std::is_base_of_v<Buddyable, SpinBoxGeneric>, "a generic value has no number to drag");

class SpinBoxWiringTest : public ::testing::Test
{
protected:
    // The frame is never shown and has no sizer, since the tests emit signals and call handlers
    // directly. A box that a test does not delete itself goes with the panel.
    SpinBoxWiringTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"spin", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
    }


    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
};

TEST_F(SpinBoxWiringTest, ArrowsTypingAndEnterOfAnIntegerBox)
{
    auto* const box = new SpinBox(m_panel, 0, 10, 10);
    std::vector<std::string> log;
    box->valueChanged.connect([&](int v) { log.push_back("value " + std::to_string(v)); });
    box->spun.connect([&](int d) { log.push_back("spun " + std::to_string(d)); });
    box->entered.connect([&](int v) { log.push_back("entered " + std::to_string(v)); });

    // The click signals of the arrow buttons, as a click emits them.
    box->spinButton()->upButton()->clicked.emit();
    // The box starts at its maximum, so the first click sends only spun. The click down then
    // changes 10 to 9 and sends the value before spun.
    EXPECT_EQ(log, (std::vector<std::string>{"spun 1"}));
    EXPECT_EQ(box->value(), 10);
    EXPECT_EQ(box->edit()->value(), L"10");
    box->spinButton()->downButton()->clicked.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"spun 1", "value 9", "spun -1"}));
    log.clear();

    retype(*box->edit(), L"abc");
    loseFocus(*box->edit());
    EXPECT_EQ(box->edit()->value(), L"9");
    EXPECT_EQ(box->value(), 9);
    EXPECT_TRUE(log.empty());

    // Enter applies the text twice; the second finds the value set.
    retype(*box->edit(), L"4");
    box->edit()->onEnter();
    EXPECT_EQ(log, (std::vector<std::string>{"value 4", "entered 4"}));
    EXPECT_EQ(box->value(), 4);
}

TEST_F(SpinBoxWiringTest, GenericBoxHandsAnEnteredTextToItsDelegateTwice)
{
    // Notes each text before deciding on it, so refused texts would be counted too. An empty text
    // is refused and any other accepted, even one it already holds. Its value is the text itself,
    // which lets the signals be compared by name.
    class Counting : public SpinBoxDelegate
    {
    public:
        explicit Counting(std::vector<String>& texts) : m_texts(texts) {}
        String text() override { return m_text; }
        bool setText(const String& text) override
        {
            m_texts.push_back(text);
            if (text.empty())
                return false;
            m_text = text;
            return true;
        }
        bool step(int) override { return false; }
        Variant value() override { return Variant(m_text); }
        bool setValue(const Variant&) override { return false; }

    private:
        std::vector<String>& m_texts;
        String m_text = L"a";
    };
    std::vector<String> texts;
    auto* const box = new SpinBoxGeneric(m_panel, std::make_unique<Counting>(texts));
    std::vector<std::string> log;
    box->valueChanged.connect([&](const Variant& v) { log.push_back("value " + v.toString().ToStdString()); });
    box->entered.connect([&](const Variant& v) { log.push_back("entered " + v.toString().ToStdString()); });
    retype(*box->textEdit(), L"b");
    box->textEdit()->onEnter();
    EXPECT_EQ(texts, (std::vector<String>{L"b", L"b"}));
    // entered falls between the two handovers: Enter delivers the text, announces the value and
    // sends entered, then the edit's commit delivers the text again. The delegate accepts the
    // repeat, so the value is announced a second time, unlike in an integer box, which finds its
    // value unchanged.
    EXPECT_EQ(log, (std::vector<std::string>{"value b", "entered b", "value b"}));

    // Stepping that the delegate refuses shows and sends nothing.
    log.clear();
    box->spinButton()->upButton()->clicked.emit();
    EXPECT_TRUE(log.empty());
}

// Click and step signals held after their spin box went reach none of its bindings (under
// AddressSanitizer a call into the freed box fails the run).
TEST_F(SpinBoxWiringTest, HeldSignalsDoNotReachADestroyedBox)
{
    auto* const ints = new SpinBox(m_panel, 0, 10, 5);
    auto* const doubles = new SpinBoxDouble(m_panel, 0, 10, 5, 1);
    std::vector<kelm::Signal<>> clicks;
    std::vector<kelm::Signal<int>> steps;
    std::vector<kelm::Signal<const String&>> texts;
    // The casts give the list one element type; the common base is enough to reach the buttons and
    // the edit. The signals are members of windows about to be deleted, so copies are kept to emit
    // afterwards.
    for (SpinBoxBase* const box : {static_cast<SpinBoxBase*>(ints), static_cast<SpinBoxBase*>(doubles)}) {
        clicks.push_back(box->spinButton()->upButton()->clicked);
        clicks.push_back(box->spinButton()->downButton()->clicked);
        steps.push_back(box->spinButton()->spun);
        texts.push_back(box->textEdit()->editingFinished);
        texts.push_back(box->textEdit()->enterPressed);
    }
    int calls = 0;
    // Connected with the box itself as the guard, so this connection has to end with the box as
    // well.
    ints->spun.connect(ints, [&calls](int) { ++calls; });
    delete ints;
    delete doubles;
    for (const auto& click : clicks)
        click.emit();
    for (const auto& step : steps)
        step.emit(1);
    // 3 is a readable number within both ranges, so a binding still in force would try to change a
    // value from 5.
    for (const auto& text : texts)
        text.emit(L"3");
    EXPECT_EQ(calls, 0);
}

// What drives a box through its buddy (a drag) hears of each setting once.
TEST_F(SpinBoxWiringTest, BuddyValuesAreAnnouncedOnce)
{
    auto* const ints = new SpinBox(m_panel, 0, 10, 5);
    auto* const doubles = new SpinBoxDouble(m_panel, 0, 10, 5, 1);
    std::vector<double> values;
    ints->valueChanged.connect([&values](int v) { values.push_back(v); });
    doubles->valueChanged.connect([&values](double v) { values.push_back(v); });
    for (Buddyable* const box : {static_cast<Buddyable*>(ints), static_cast<Buddyable*>(doubles)}) {
        values.clear();
        box->setBuddyValue(7);    // a change
        box->setBuddyValue(7);    // none
        box->setBuddyValue(20);   // clamped
        // The second 7 changes nothing and is announced all the same, so the driving side gets an
        // answer to each setting. 20 lies above the maximum and arrives as 10.
        EXPECT_EQ(values, (std::vector<double>{7, 7, 10}));
    }

    // A slot that destroys the box ends the set quietly.
    const wxWeakRef<wxWindow> ref(ints);
    // The slot runs while setBuddyValue() is still emitting, so the box is gone when the emission
    // returns and the rest of that call must not touch its members. The weak reference turns null
    // with the destruction.
    ints->valueChanged.connect([ints](int) { delete ints; });
    ints->setBuddyValue(3);
    EXPECT_FALSE(ref);
}

TEST_F(SpinBoxWiringTest, DeletingThroughAnyBaseFreesTheWholeBox)
{
    // Each case deletes through a base other than wxWindow. With several bases such a pointer may
    // point inside the object, and only a virtual destructor in that base frees the whole of it.
    // The casts go down to the concrete class first, because static_cast cannot cross between
    // unrelated bases.
    struct Case
    {
        const char* what;
        std::function<wxWindow*(wxWindow*)> make;
        std::function<void(wxWindow*)> remove;
    };
    const Case cases[] = {
        {"SpinBox via GuardedObject", [](wxWindow* p) { return new SpinBox(p, 0, 9, 1); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<SpinBox*>(w)); }},
        {"SpinBox via IColourObserver", [](wxWindow* p) { return new SpinBox(p, 0, 9, 1); },
         [](wxWindow* w) { delete static_cast<IColourObserver*>(static_cast<SpinBox*>(w)); }},
        {"SpinBoxDouble via Buddyable", [](wxWindow* p) { return new SpinBoxDouble(p, 0, 9, 1, 1); },
         [](wxWindow* w) { delete static_cast<Buddyable*>(static_cast<SpinBoxDouble*>(w)); }},
        {"SpinButton via GuardedObject", [](wxWindow* p) { return new SpinButton(p); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<SpinButton*>(w)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* const window = c.make(m_panel);
        const wxWeakRef<wxWindow> ref(window);
        c.remove(window);
        EXPECT_FALSE(ref);
        // A destroyed window leaves its parent's child list. The cases share the panel, so a
        // window left behind would fail the following ones as well.
        EXPECT_TRUE(m_panel->GetChildren().empty());
    }
}

} // namespace
