#include "docked/docking_caption.h"
#include "docked/docking_dockedwindow.h"
#include "docked/docking_tabstrip.h"
#include "drag/docking_dragframe.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace docking;
using docking_test::TestMainPanel;
using kelm::gui::wx::Icon;

namespace {

using PanelFrame = docking_test::MainPanelFrame<TestMainPanel>;

// A plain picture of the given size.
Icon pictureIcon(int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 60, 30);
    return Icon{wxBitmap(image)};
}

// Top-level windows of that name that are not on their way out.
int liveTopLevels(const wxString& name)
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetName() == name && !wxTheApp->IsScheduledForDestruction(window))
            ++count;
    }
    return count;
}

// What every drag frame is, whatever it shows.
void expectDragFrameWindow(const DragFrame& frame, const wxWindow* parent)
{
    EXPECT_EQ(frame.GetName(), L"DragFrame");
    EXPECT_EQ(frame.GetTitle(), L"");
    EXPECT_EQ(frame.GetParent(), parent);
    for (const long flag : {long{wxBORDER_SIMPLE}, long{wxFRAME_FLOAT_ON_PARENT}, long{wxFRAME_TOOL_WINDOW},
                            long{wxFRAME_NO_TASKBAR}})
        EXPECT_TRUE(frame.HasFlag(flag)) << "style flag " << flag;
    EXPECT_FALSE(frame.HasFlag(wxCAPTION));
}

// A main dock panel whose tree lives in another window than the panel itself.
class ElsewhereHostPanel : public TestMainPanel
{
public:
    explicit ElsewhereHostPanel(wxWindow* parent) : TestMainPanel(parent), host(new wxPanel(parent)) {}
    wxWindow* clientWindow() override { return host; }
    wxPanel* host;
};

// Caption colours for the screenshot, which the user settings give in the program: light text
// on a blue gradient. Put back afterwards.
class CaptionColourScope
{
public:
    CaptionColourScope()
    {
        using namespace kelm::gui::wx;
        for (const wchar_t* name : {L"FrameCaptionText", L"FrameCaptionTextInactive"}) {
            ColourGroupPreferences& group = preferencesColourGroup();
            if (group.findSource(kelm::String(name)) == nullptr)
                group.add(std::make_unique<ColourSourcePreference>(nullptr, kelm::String(name)));
            auto* source = dynamic_cast<ColourSourceCustomBase*>(group.findSource(kelm::String(name)));
            m_colours.emplace_back(source, source->smartColour());
            source->smartColour().setFixedColour({250, 250, 250, 255});
        }
        for (const wchar_t* name : {L"FrameCaption", L"FrameCaptionInactive"}) {
            GradientGroupPreferences& group = gradientGroupDefault();
            if (group.at(group.indexOfName(kelm::String(name))) == nullptr)
                group.add(std::make_unique<GradientSourcePreference>(SmartGradient(), kelm::String(name)));
            auto* source = dynamic_cast<GradientSourceCustomBase*>(group.at(group.indexOfName(kelm::String(name))));
            m_gradients.emplace_back(source, source->smartGradient());
            Gradient gradient;
            gradient.setTwoColours(SmartColour(Rgba{64, 112, 184, 255}), SmartColour(Rgba{40, 84, 150, 255}));
            source->smartGradient().setValue(gradient);
        }
    }
    ~CaptionColourScope()
    {
        for (auto& [source, before] : m_colours)
            source->smartColour().assign(before);
        for (auto& [source, before] : m_gradients)
            source->smartGradient().assign(before);
    }
    CaptionColourScope(const CaptionColourScope&) = delete;
    CaptionColourScope& operator=(const CaptionColourScope&) = delete;

private:
    std::vector<std::pair<kelm::gui::wx::ColourSourceCustomBase*, kelm::gui::wx::SmartColour>> m_colours;
    std::vector<std::pair<kelm::gui::wx::GradientSourceCustomBase*, kelm::gui::wx::SmartGradient>> m_gradients;
};

} // namespace

TEST(DockDragFrame, CaptionFramesAreAtLeastTheDragMinimumAndAsWideAsTheirTitle)
{
    PanelFrame f;
    const Icon icon = pictureIcon(16, 16);
    struct Case
    {
        const char* what;
        kelm::String title;
    } cases[] = {
        {"a short title", L"A"},
        {"no title", L""},
        {"a title far wider than the minimum", kelm::String(L"A window with a title far longer than any minimum")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragFrame* frame = makeCaptionDragFrame(f.panel, c.title, icon);
        ASSERT_NE(frame, nullptr);
        expectDragFrameWindow(*frame, f.panel);
        EXPECT_EQ(frame->GetPosition(), f.panel->GetScreenPosition());
        auto* caption = dynamic_cast<DockCaption*>(frame->content());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetParent(), frame);
        EXPECT_EQ(caption->title(), c.title);
        EXPECT_TRUE(caption->icon().drawsSame(icon));
        EXPECT_EQ(caption->owner(), nullptr) << "a drag frame's caption serves no docked window";
        EXPECT_EQ(caption->GetBackgroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_BTNSHADOW));

        const wxSize least = kelm::gui::wx::dpiScaleSize(caption, wxSize(150, 20));
        const int titleNeeds = caption->GetTextExtent(c.title).x + 4;
        const wxSize minimum = caption->GetMinSize();
        EXPECT_GE(minimum.x, least.x);
        EXPECT_GE(minimum.y, least.y);
        EXPECT_GE(minimum.x, titleNeeds);
        EXPECT_EQ(frame->GetClientSize(), minimum) << "the frame is sized to its caption";
        EXPECT_GE(frame->GetSize().x, std::max(least.x, titleNeeds));
        EXPECT_GE(frame->GetSize().y, least.y);
        EXPECT_EQ(frame->GetMinSize(), caption->GetSize()) << "it cannot be made smaller than its caption";
        frame->Destroy();
    }
    testsupport::runPendingEvents();
    EXPECT_EQ(liveTopLevels(L"DragFrame"), 0);
}

TEST(DockDragFrame, ImageFramesAreTheImageInAOnePixelBorder)
{
    PanelFrame f;
    struct Case
    {
        const char* what;
        Icon icon;
        wxSize want;
    } cases[] = {
        {"a square image", pictureIcon(16, 16), wxSize(18, 18)},
        {"a wide image", pictureIcon(40, 12), wxSize(42, 14)},
        {"no image: the border alone", Icon(), wxSize(2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragFrame* frame = makeImageDragFrame(f.panel, c.icon);
        ASSERT_NE(frame, nullptr);
        expectDragFrameWindow(*frame, f.panel);
        auto* image = dynamic_cast<kelm::gui::wx::ImageWidget*>(frame->content());
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->icon().drawsSame(c.icon));
        EXPECT_EQ(frame->GetSize(), c.want);
        frame->Destroy();
    }
}

TEST(DockDragFrame, NewContentFillsTheFrameAndReplacesTheOld)
{
    PanelFrame f;
    auto* frame = new DragFrame(f.panel);
    EXPECT_EQ(frame->content(), nullptr);
    EXPECT_EQ(frame->GetPosition(), f.panel->GetScreenPosition());

    auto* first = new wxPanel(f.panel, wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    first->Hide();
    frame->setContent(first);
    EXPECT_EQ(frame->content(), first);
    EXPECT_EQ(first->GetParent(), frame) << "taken from its old parent";
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(frame->GetMinSize(), wxSize(120, 30));
    frame->SetClientSize(200, 50);
    frame->Layout();
    EXPECT_EQ(first->GetSize(), wxSize(200, 50)) << "it fills the frame";

    const wxWeakRef<wxWindow> old(first);
    auto* second = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(60, 40));
    frame->setContent(second);
    testsupport::runPendingEvents();
    EXPECT_FALSE(old) << "the frame owned its old content";
    EXPECT_EQ(frame->GetSizer()->GetItemCount(), 1U);
    EXPECT_EQ(frame->GetMinSize(), wxSize(60, 40));

    const wxWeakRef<wxWindow> content(second);
    delete f.panel;   // a frame goes with its parent, its content with it
    f.panel = nullptr;
    EXPECT_FALSE(content);
    EXPECT_EQ(liveTopLevels(L"DragFrame"), 0);
}

TEST(DockDragFrame, DragSourcesGetACaptionFrameOfTheMainDockPanel)
{
    // The panel's tree lives in a window of its own, so a frame parented to the wrong one shows.
    docking_test::MainPanelFrame<ElsewhereHostPanel> f;
    const Icon icon = pictureIcon(16, 16);
    auto node = makeDockNode<DockedWindow>(new wxPanel(f.panel->host), kelm::String(L"Docked"), icon, 0);
    auto splitter = makeDockNode<DockSplitter>();
    f.panel->setRoot(splitter);
    splitter->setChild(node);
    auto tabOwner = makeDockNode<DockedWindow>();
    tabOwner->setDockPanel(f.panel);
    tabOwner->windowList().add(kelm::RCPtr<DockedWindowInfo>(
        new DockedWindowInfo(nullptr, L"Tab", icon, DockedWindowAttributesNone, {-1, -1})));
    auto* strip = new DockTabStrip(f.frame, &tabOwner->windowList(), tabOwner.get());

    struct Case
    {
        const char* what;
        IDragDockSource* source;
        const wchar_t* title;
    } cases[] = {
        {"a docked window by its caption", node.get(), L"Docked"},
        {"a tab torn off its strip", strip, L"Tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragFrame* frame = c.source->createDragFrame();
        ASSERT_NE(frame, nullptr);
        expectDragFrameWindow(*frame, f.panel->host);
        auto* caption = dynamic_cast<DockCaption*>(frame->content());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->title(), c.title);
        EXPECT_TRUE(caption->icon().drawsSame(icon));
        c.source->dragFinished(true);
        // As the main dock panel does when the drag ends.
        frame->Destroy();
    }
    strip->Destroy();
    testsupport::runPendingEvents();
    EXPECT_EQ(liveTopLevels(L"DragFrame"), 0);
}

TEST(DockDragFrame, Screenshot)
{
    const CaptionColourScope colours;
    PanelFrame f;
    f.frame->Show();
    DragFrame* frame = makeCaptionDragFrame(f.panel, L"Channels", pictureIcon(16, 16));
    frame->Move(f.panel->GetScreenPosition() + wxPoint(40, 40));
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame, "docking_caption_dragframe").empty());
    frame->Destroy();
}
