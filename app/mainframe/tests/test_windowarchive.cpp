// The panels' form in the workspace file: sizes, one panel with the window stack, and the
// element "window" the docking library reads and writes through the frame's function.
#include "support/mainframe_workspacepanel.h"

#include "workspace/mainframe_windowarchive.h"

#include "document/setup_windowregistry.h"

#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_kelm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using kelm::String;
using mainframe_test::WorkspaceTestPanel;
using testing::HasSubstr;

namespace {

// A registered window that is not a panel of the designer.
class PlainTestWindow : public wxPanel
{
public:
    explicit PlainTestWindow(wxWindow* parent) : wxPanel(parent) {}
};

// The one window its factory hands out, as the configure tab's does.
WorkspaceTestPanel*& existingPanel()
{
    // Handed out by reference so that a test can set the panel the factory returns. It is null
    // until then, and the fixture clears it after each test.
    static WorkspaceTestPanel* panel = nullptr;
    return panel;
}

// A type of its own, so it can be registered with a factory that differs from the one of
// WorkspaceTestPanel.
class ExistingTestPanel : public WorkspaceTestPanel
{
public:
    using WorkspaceTestPanel::WorkspaceTestPanel;
};

class WindowArchive : public testing::Test
{
protected:
    // m_parent is built inside m_frame, which relies on m_frame being declared first, since
    // members are initialised in declaration order.
    WindowArchive() : m_frame(new wxFrame(nullptr, wxID_ANY, L"archive")), m_parent(new wxPanel(m_frame))
    {
        WorkspaceTestPanel::registerClass();
        auto& registry = windowRegistry<wxWindow, wxWindow*>();
        registry.add<PlainTestWindow>(L"PlainTestWindow", [](std::uint32_t) -> wxWindow* {
            // The factory gets no parent as an argument and asks the window stack for it, so the
            // reader has to push the layout's parent before calling it.
            return new PlainTestWindow(mainframe::serializedWindowParent());   // owned by its parent
        });
        registry.add<ExistingTestPanel>(L"ExistingTestPanel",
                                        [](std::uint32_t) -> wxWindow* { return existingPanel(); });
    }
    ~WindowArchive() override
    {
        // The panel belongs to the frame or to a child of it and dies with it, so the pointer is
        // cleared before it can dangle into the next test.
        existingPanel() = nullptr;
        m_frame->Destroy();
        // Destroy() on a frame only schedules its deletion; running the pending events lets it
        // happen before the next test starts.
        testsupport::runPendingEvents();
    }

    // The window written inside an element "window", as the docking library opens it.
    static std::string written(wxWindow* window)
    {
        kelm::ArchiveXml archive(kelm::Archive::Save);
        archive.beginElement(L"window");
        mainframe::serializeWindowElement(archive, window, nullptr);
        archive.endElement();
        String text;
        archive.toString(text, false);
        return text.ToStdString(wxConvUTF8);
    }

    struct Read
    {
        // Stays null when the reader leaves a window out, which is how the unknown class is
        // recognised.
        wxWindow* window = nullptr;
        std::vector<String> warnings;
    };
    Read read(const std::string& text, wxWindow* parent)
    {
        Read result;
        kelm::ArchiveXml archive(kelm::Archive::Load);
        archive.parse(String::fromUtf8(text));
        // Connected before the window is read, or its warnings would be lost. The slot refers to
        // the local result, which outlives the archive because it is declared first.
        archive.warningSignal().connect([&result](const String& warning) { result.warnings.push_back(warning); });
        archive.beginElement(L"window");
        mainframe::serializeWindowElement(archive, result.window, parent);
        archive.endElement();
        return result;
    }

    wxFrame* m_frame;
    wxPanel* m_parent;
};

} // namespace

TEST(WindowSize, IsTwoAttributesOfTheElementOrTwoPlainIntegers)
{
    kelm::ArchiveXml xml(kelm::Archive::Save);
    xml.beginElement(L"best_size");
    // -1 is the wxWidgets default for a coordinate and has to be written like any other number,
    // not dropped.
    wxSize size(240, -1);
    mainframe::serializeSize(xml, size);
    xml.endElement();
    String text;
    xml.toString(text, false);
    EXPECT_THAT(text.ToStdString(wxConvUTF8), HasSubstr("<best_size width=\"240\" height=\"-1\"/>"));

    // Reading keeps what an absent attribute would have given.
    kelm::ArchiveXml partial(kelm::Archive::Load);
    partial.parse(L"<best_size height=\"30\"/>");
    partial.beginElement(L"best_size");
    // Only the height is in the text, so 7 stays and 8 becomes 30.
    wxSize kept(7, 8);
    mainframe::serializeSize(partial, kept);
    EXPECT_EQ(kept, wxSize(7, 30));

    std::stringstream bytes;
    {
        // The cast picks the writing constructor, as a stringstream is both an input and an output
        // stream. The block ends the archive before the bytes are looked at.
        kelm::Archive binary(static_cast<std::ostream&>(bytes), kelm::Archive::Save);
        wxSize out(3, -4);
        mainframe::serializeSize(binary, out);
    }
    // Two 32-bit integers, low byte first: 3 gives 03 00 00 00 and -4 gives FC FF FF FF. The
    // length of 8 is passed because the text would otherwise end at its first zero byte.
    EXPECT_EQ(bytes.str(), std::string("\x03\x00\x00\x00\xFC\xFF\xFF\xFF", 8));
    kelm::Archive binary(static_cast<std::istream&>(bytes), kelm::Archive::Load);
    wxSize in;
    mainframe::serializeSize(binary, in);
    EXPECT_EQ(in, wxSize(3, -4));
}

TEST_F(WindowArchive, APanelComesBackUnderTheParentTheLayoutGivesWithItsTitle)
{
    // Saved under the frame but read under m_parent, so the parent found afterwards can only come
    // from the read.
    auto* saved = new WorkspaceTestPanel(m_frame);
    saved->setTitle(L"History");
    const std::string text = written(saved);
    EXPECT_THAT(text, HasSubstr("<window class=\"WorkspaceTestPanel\""));
    EXPECT_EQ(saved->topWhileSerializing, saved) << "the panel is on top while it writes itself";
    // Each push made while writing must have been taken back, or later windows would be created
    // under the wrong parent.
    EXPECT_TRUE(mainframe::serializedWindowStack().empty());

    const Read back = read(text, m_parent);
    auto* const panel = dynamic_cast<WorkspaceTestPanel*>(back.window);
    ASSERT_NE(panel, nullptr) << text;
    EXPECT_NE(panel, saved);
    EXPECT_EQ(WorkspaceTestPanel::madeUnder(), m_parent) << "made with the layout's parent on top";
    EXPECT_EQ(panel->GetParent(), m_parent);
    EXPECT_EQ(panel->topWhileSerializing, panel);
    EXPECT_EQ(panel->title(), L"History");
    EXPECT_TRUE(back.warnings.empty());
    EXPECT_TRUE(mainframe::serializedWindowStack().empty());

    // The class name is matched without regard to case, as older files spell it.
    EXPECT_NE(dynamic_cast<WorkspaceTestPanel*>(read("<window class=\"workspacetestpanel\"/>", m_parent).window),
              nullptr);
}

TEST_F(WindowArchive, RefusedAndFailedWindowsLeaveTheStackAndTheParentAsTheyWere)
{
    // Starting with one entry tells a stack that was restored from one that was merely emptied.
    mainframe::serializedWindowStack().push_back(m_frame);
    auto* const plain = new PlainTestWindow(m_frame);
    auto* const unregistered = new AppPanel(m_frame);
    // Lives under m_parent and so is part of the count below, while the two windows above belong
    // to the frame and are not.
    existingPanel() = new ExistingTestPanel(m_parent);
    // The count is 1 here, the existing panel. A new window left behind by a failed read would
    // make it 2, and deleting the existing panel would make it 0.
    const std::size_t children = m_parent->GetChildren().size();

    const struct
    {
        const char* what;
        std::function<void()> run;
        const wchar_t* error;
    } cases[] = {
        {"writing a window that is no panel", [&] { written(plain); }, L"Cannot serialize non AppPanel derived windows."},
        {"writing an unregistered panel", [&] { written(unregistered); }, L"Unrecognized type when writing, 'AppPanel'"},
        {"reading a window that is no panel", [&] { read("<window class=\"PlainTestWindow\"/>", m_parent); },
         L"Cannot serialize non AppPanel derived windows."},
        {"reading a panel that fails", [&] { read("<window class=\"WorkspaceTestPanel\" fail=\"1\"/>", m_parent); },
         L"broken panel"},
        {"reading an existing panel that fails",
         [&] { read("<window class=\"ExistingTestPanel\" fail=\"1\"/>", m_parent); }, L"broken panel"},
    };
    for (const auto& c : cases) {
        // The message is compared as well, so a case that fails for another reason than the
        // intended one does not pass.
        EXPECT_EQ(testsupport::thrownMessage(c.run), String(c.error)) << c.what;
        EXPECT_EQ(mainframe::serializedWindowStack(), std::vector<wxWindow*>{m_frame}) << c.what;
        // A window made for the read goes with its failure; one that lived before stays.
        EXPECT_EQ(m_parent->GetChildren().size(), children) << c.what;
    }
    EXPECT_EQ(m_parent->GetChildren().size(), children);
    // The stack is shared beyond this test, and its entry would point to a destroyed frame.
    mainframe::serializedWindowStack().clear();
}

TEST_F(WindowArchive, AnUnknownClassReadsAsNoWindowWithAWarning)
{
    // A class that is not registered must not stop the rest of the layout from loading, so it
    // gives a warning and a null window where writing one throws.
    const Read unknown = read("<window class=\"NoSuchPanel\"><properties/></window>", m_parent);
    EXPECT_EQ(unknown.window, nullptr);
    EXPECT_THAT(unknown.warnings, testing::ElementsAre(String(L"Unknown window class 'NoSuchPanel' left out")));
    EXPECT_TRUE(m_parent->GetChildren().empty());

    // The configure tab's kind of factory: the living window reads its properties again.
    existingPanel() = new ExistingTestPanel(m_frame);
    const Read existing = read("<window class=\"ExistingTestPanel\"><properties><appearance>"
                               "<title value=\"Main\"/></appearance></properties></window>",
                               m_parent);
    // The same pointer comes back, so no second panel was made; only its title changed, from the
    // nested properties.
    EXPECT_EQ(existing.window, existingPanel());
    EXPECT_EQ(existingPanel()->title(), L"Main");
}
