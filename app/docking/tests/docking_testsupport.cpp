/*
 * Builds the panels, frames, nodes and archives that docking tests work on. WindowArchiveScope
 * routes window archiving to archiveTestPanel, which names panels through the window registry and
 * creates them again through makeTestPanel. TestMainPanel::insert docks by wrapping the target in
 * a new splitter, while DockingFrame uses the real main dock panel and waits until it is on screen
 * before laying it out.
 */
#include "docking_testsupport.h"

#include "document/setup_windowregistry.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace docking_test {

namespace {

using Registry = WindowRegistry<wxWindow, wxWindow*>;

// Carries the parent from archiveTestPanel to makeTestPanel, because the registry's creation
// function receives just a number. It is set right before create and reset to null right after.
wxWindow*& creationParent()
{
    static wxWindow* parent = nullptr;
    return parent;
}

wxWindow* makeTestPanel(std::uint32_t)
{
    return new TestPanel(creationParent());   // owned by its parent window
}

void archiveTestPanel(kelm::Archive& archive, wxWindow*& window, wxWindow* parent)
{
    Registry& registry = windowRegistry<wxWindow, wxWindow*>();
    if (!archive.isLoading()) {
        kelm::String name = registry.nameOf(*window);
        if (name.empty())
            throw kelm::ArchiveException(L"Unrecognized type when writing");
        archive.serializeAttribute(L"class", name);
        archive.serializeAttribute(L"value", static_cast<TestPanel&>(*window).value);
        return;
    }
    kelm::String name;
    archive.serializeAttribute(L"class", name);
    creationParent() = parent;
    window = registry.create(name, 0);
    creationParent() = nullptr;
    // The value is read only when a TestPanel was really created; otherwise the attribute is left
    // unread.
    if (auto* panel = dynamic_cast<TestPanel*>(window))
        archive.serializeAttribute(L"value", panel->value);
}

} // namespace

WindowArchiveScope::WindowArchiveScope()
{
    windowRegistry<wxWindow, wxWindow*>().add<TestPanel>(L"TestPanel", &makeTestPanel);
    m_before = docking::setWindowArchiveFunction(&archiveTestPanel);
}

WindowArchiveScope::~WindowArchiveScope()
{
    // Puts back the function that was installed before, so nested scopes must end in reverse
    // order. The TestPanel registration is not undone.
    docking::setWindowArchiveFunction(std::move(m_before));
}

bool TestMainPanel::insert(docking::IDragDockSource* source, docking::DockComponent* target,
                           docking::DockPosition position)
{
    using namespace docking;
    std::vector<DockComponentPtr> carried;
    source->createComponents(false, carried);
    if (carried.empty())
        return false;
    // Just the first carried component is docked. The target must not be null, since its panel is
    // asked for at once.
    DockComponentPtr node = carried.front();
    FreezeScope frozen(this);
    DockPanel* panel = target->dockPanel();
    const bool onPanel = target == panel;
    // Dropping on the panel itself means docking beside its root, which is null while the panel is
    // empty. base is an owning pointer, so the node survives while it changes parents.
    DockComponentPtr base = onPanel ? DockComponentPtr(panel->root()) : DockComponentPtr(target);
    DockComponent* holder = onPanel ? panel : target->parent();
    if (node == base)
        return false;
    // The node leaves its former parent before the splitter takes it, so it does not hang in two
    // places of the tree.
    if (DockComponent* former = node->parent())
        former->replaceChild(node, {});
    auto splitter = makeDockNode<DockSplitter>();
    if (base) {
        // Docking N on a panel with root A turns panel > A into panel > splitter holding A and N;
        // position decides how N lies to A.
        splitter->setChild(base);
        holder->replaceChild(base, splitter);
        splitter->insert(node, position);
        node->setState(Docked);
        if (DockPanel* basePanel = base->dockPanel())
            basePanel->layout();
    } else {
        setChild(splitter);
        splitter->setChild(node);
        node->setState(Docked);
        layout();
    }
    prune();
    return true;
}

bool RecordingMainPanel::setAutoHide(docking::DockComponent* node, bool on, bool redock)
{
    // Records the request and reports success without touching the tree, so tests check what was
    // asked for.
    autoHideCalls.push_back({node, on, redock});
    return true;
}

DockingFrame::DockingFrame(wxSize client)
    : frame(new wxFrame(nullptr, wxID_ANY, L"main dock panel", wxPoint(120, 90), wxDefaultSize)),
      panel(new docking::MainDockPanelDocking(frame))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(client);
    frame->Layout();
    frame->Show();
    // The toolkit maps a shown frame some events later; the fuzz harness shares this file, so
    // the wait takes nothing of the test support.
    constexpr int MapRounds = 400;
    // Ends as soon as the panel is visible and otherwise gives up after 400 sleeps of 5 ms, about
    // 2 seconds plus event handling, without reporting a failure.
    for (int round = 0; round < MapRounds && !panel->IsShownOnScreen(); ++round) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    frame->Layout();
    panel->layout();
}

DockingFrame::~DockingFrame()
{
    // The tree goes with the panel; the test's own references must not outlive it.
    a.reset();
    b.reset();
    c.reset();
    // Destroy on a top-level window queues it for deletion, so the frame and its panel may live on
    // until the event loop is idle.
    frame->Destroy();
}

kelm::RefCountedGuardedPtr<docking::DockedWindow> DockingFrame::docked(const wchar_t* title)
{
    // Taken over by the docked window. Without a best size, so that a drop splits in half.
    auto* window = new TestPanel(panel->innerPanel());
    return docking::makeDockNode<docking::DockedWindow>(
        kelm::RCPtr<docking::DockedWindowInfo>(new docking::DockedWindowInfo(window, kelm::String(title), {}, 0, {-1, -1})));
}

void DockingFrame::dockThree()
{
    using namespace docking;
    a = docked(L"A");
    b = docked(L"B");
    c = docked(L"C");
    // The order is fixed, since B is placed against A and C against B: first A alone, then A | B,
    // then B's place splits into B / C.
    panel->add(a, DockInside, nullptr);
    panel->add(b, DockRight, a.get());
    panel->add(c, DockBottom, b.get());
    panel->setCentre(c.get());
    panel->layout();
}

kelm::RefCountedGuardedPtr<docking::DummyHudDockComponent> dummyNode(int minWidth, int bestWidth, int priority)
{
    // Sets the horizontal axis and the priority; the vertical axis keeps its defaults.
    auto node = docking::makeDockNode<docking::DummyHudDockComponent>();
    node->sizeInfo.horz.min = minWidth;
    node->sizeInfo.horz.best = bestWidth;
    node->sizeInfo.priority = priority;
    return node;
}

LayoutReader::LayoutReader(const std::string& text)
{
    archive.parse(text.data(), text.data() + text.size());
    // Connected after parse, so warnings holds what is raised from here on. The handler keeps
    // this, so the reader must stay at its address.
    archive.warningSignal().connect([this](const kelm::String& text) { warnings.push_back(text); });
    archive.beginElement(L"layout");
}

LayoutReader::~LayoutReader()
{
    archive.endElement();
}

} // namespace docking_test
