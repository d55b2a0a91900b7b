/*
 * Exercises an ordered list of window descriptors, of which at most one is active, and the
 * descriptors themselves. Removing or hiding the active one passes activity to a neighbour, and a
 * signal announces the change. Descriptors are reference counted and shared between the tests and
 * the lists, while a separate chain orders them by their last activation without keeping them
 * alive. The last test writes lists as layout text and reads them back with their windows.
 */
#include "windows/docking_windowlist.h"

#include "docking_testsupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

using namespace docking;

namespace {

using InfoPtr = DockedWindowList::InfoPtr;

InfoPtr descriptor(const wchar_t* title)
{
    auto info = kelm::makeRC<DockedWindowInfo>();
    info->title = title;
    return info;
}

// A list of n descriptors "0", "1", ... without windows.
struct Fixture
{
    // Adding also activates, so the last descriptor is the active one after the loop; the
    // announcement test counts on that.
    explicit Fixture(int n)
    {
        for (int i = 0; i < n; ++i) {
            infos.push_back(descriptor(std::to_wstring(i).c_str()));
            list.add(infos.back());
        }
    }
    // A title stands for the active descriptor and "none" for its absence, so the cases can
    // compare plain text.
    kelm::String active() const { return list.active() ? list.active()->title : kelm::String(L"none"); }

    DockedWindowList list;
    std::vector<InfoPtr> infos;
};

} // namespace

TEST(DockedWindowList, RemovingOrHidingTheActiveWindowActivatesItsNeighbour)
{
    // Activity goes to the next shown window, else to the last shown one before, else to none.
    // With 1 hidden, hiding 0 activates 2 and hiding 2 activates 0.
    struct Case
    {
        const char* what;
        int active;
        bool hide;
        int target;
        std::vector<int> hiddenFirst;
        const wchar_t* want;
    } cases[] = {
        {"remove the active middle", 1, false, 1, {}, L"2"},
        {"remove the active last", 2, false, 2, {}, L"1"},
        {"remove the only shown", 0, false, 0, {1, 2}, L"none"},
        {"hide the active: the next shown after it", 0, true, 0, {1}, L"2"},
        {"hide the active last: the last shown before it", 2, true, 2, {1}, L"0"},
        {"remove an inactive one keeps the active", 0, false, 2, {}, L"0"},
    };
    for (const Case& c : cases) {
        Fixture f(3);
        // Set on the descriptor and not through the list's hide, so the list moves no activity
        // while the case is set up.
        for (int i : c.hiddenFirst)
            f.infos[i]->hidden = true;
        f.list.setActive(f.infos[c.active]);
        if (c.hide)
            f.list.hide(f.infos[c.target]);
        else
            f.list.remove(f.infos[c.target]);
        EXPECT_EQ(f.active(), c.want) << c.what;
    }
}

TEST(DockedWindowList, HiddenWindowsKeepTheirPlaceAndActivationIsAnnounced)
{
    Fixture f(3);
    std::vector<std::pair<kelm::String, kelm::String>> changes;
    f.list.activeChanged.connect([&](DockedWindowInfo* before, DockedWindowInfo* now) {
        changes.emplace_back(before ? before->title : L"-", now ? now->title : L"-");
    });
    // The active window is 2 here, so hiding 1 leaves activity where it is and only lowers the
    // shown count.
    f.list.hide(f.infos[1]);
    ASSERT_EQ(f.list.windows().size(), 3u);
    EXPECT_EQ(f.list.windows()[1], f.infos[1]) << "a hidden window keeps its position";
    EXPECT_EQ(f.list.shownCount(), 2u);
    EXPECT_EQ(f.list.nextShown(f.infos[0]), f.infos[2]);

    // Activity passes from 2 to 1, the last pair recorded. The stranger is not in the list, so it
    // is refused and adds no pair after that one.
    f.list.activate(f.infos[1]);
    EXPECT_FALSE(f.infos[1]->hidden) << "activating shows it";
    EXPECT_FALSE(f.list.activate(descriptor(L"stranger")));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), (std::pair<kelm::String, kelm::String>(L"2", L"1")));

    // Descriptor 0 is in both lists before the move; 1 and 2 join it, which makes three and not
    // four.
    DockedWindowList other;
    other.add(f.infos[0]);
    f.list.moveAllTo(other);
    EXPECT_TRUE(f.list.empty());
    EXPECT_FALSE(f.list.active());
    ASSERT_EQ(other.windows().size(), 3u) << "what other holds is not added twice";
    EXPECT_EQ(other.active(), f.infos[0]) << "other keeps its active window";
}

TEST(DockedWindowInfo, AttributeNamesAreTrimmedAndUnknownOnesIgnored)
{
    // The lower-case name gives the same 1 as the exact one, so case does not count, and an
    // unknown name leaves the value of the known one beside it.
    struct Case
    {
        const char* text;
        std::int32_t want;
    } cases[] = {
        {" DockedWindowNonDestructiveClose | Unknown", 1},
        {"DockedWindowAttributesNone", 0},
        {"", 0},
        {"dockedwindownondestructiveclose", 1},
    };
    for (const Case& c : cases) {
        docking_test::LayoutReader reader(std::string("<layout title=\"t\" attributes=\"") + c.text + "\"/>");
        DockedWindowInfo info;
        info.serialize(reader.archive);
        EXPECT_EQ(info.attributes, c.want) << c.text;
    }
    DockedWindowInfo info;
    info.attributes = DockedWindowNonDestructiveClose;
    EXPECT_TRUE(info.isNonDestructiveClose());
    EXPECT_EQ(info.minSize(), wxSize(0, 0)) << "without target";
    EXPECT_FALSE(info.show(true));
    EXPECT_FALSE(info.setRect(wxRect(1, 2, 3, 4)));
}

TEST(DockedWindowInfo, TheMostRecentlyActivatedListMovesToTheHeadAndUnlinksTheDead)
{
    auto a = descriptor(L"a");
    auto b = descriptor(L"b");
    // Marking puts a descriptor at the head: the chain is b, a after these two calls and a, b once
    // a is marked again.
    a->markActivated();
    b->markActivated();
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), b.get());
    EXPECT_EQ(b->olderInfo(), a.get());
    a->markActivated();
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), a.get());
    EXPECT_EQ(a->olderInfo(), b.get());
    // This was the only reference, so the descriptor dies while it heads the chain. The chain
    // holds no references, and a dying member has to unlink itself or the head would point at
    // freed memory.
    a.reset();
    EXPECT_EQ(DockedWindowInfo::mostRecentlyActivated(), b.get()) << "the head moves on when it dies";
    EXPECT_EQ(b->newerInfo(), nullptr);
}

TEST(DockedWindowInfo, DragSizeTakesTheBestSizeWithoutCappingAtTheMinimum)
{
    DockedWindowInfo info;
    // The -1 leaves the height open. The width 240 serves as size and autohide size, while the
    // height gives a size of 0 and keeps -1 as its best.
    info.bestSize = wxSize(240, -1);
    const DockSizeInfo size = info.dragSizeInfo();
    EXPECT_EQ(size.horz.size, 240);
    EXPECT_EQ(size.horz.autohide, 240);
    EXPECT_EQ(size.vert.size, 0) << "no best height";
    EXPECT_EQ(size.vert.best, -1);
    EXPECT_EQ(size.horz.max, DefaultMaximum);
}

TEST(DockedWindowList, ListsWriteTheirFormAndReadBackTheActiveWindow)
{
    // Has to stay in force for all the writes and reads below, as the lists hold real windows.
    docking_test::WindowArchiveScope windows;
    wxFrame frame(nullptr, wxID_ANY, L"list", wxPoint(300, 200), wxSize(200, 200));
    // The best widths 0, 10, 20 tell the windows apart once they are read back. A negative active
    // leaves the choice to the list.
    const auto listOf = [&frame](int n, int active) {
        auto list = std::make_unique<DockedWindowList>();
        for (int i = 0; i < n; ++i)
            list->add(kelm::makeRC<DockedWindowInfo>(new docking_test::TestPanel(&frame),
                                                     std::to_wstring(i).c_str(), kelm::gui::wx::Icon(), 0,
                                                     wxSize(10 * i, -1)));
        if (active >= 0)
            list->setActive(list->windows()[active]);
        return list;
    };
    const auto roundTrip = [&frame](DockedWindowList& list, bool dropActive) {
        std::string text = docking_test::writeLayout([&](kelm::Archive& archive) { list.serialize(archive); });
        // The attribute with its leading space is 1 + 6 + 1 + 3 = 11 characters. Each match is
        // erased, so the search comes to an end.
        if (dropActive)
            for (std::size_t at; (at = text.find(" active=\"1\"")) != std::string::npos;)
                text.erase(at, 11);
        docking_test::LayoutReader reader(text);
        auto read = std::make_unique<DockedWindowList>();
        read->serialize(reader.archive, &frame);
        return std::pair(text, std::move(read));
    };

    auto three = listOf(3, 1);
    auto [text, read] = roundTrip(*three, false);
    EXPECT_NE(text.find("<windows>"), std::string::npos) << text;
    ASSERT_EQ(read->windows().size(), 3u);
    EXPECT_EQ(read->active()->title, L"1");
    EXPECT_EQ(read->windows()[2]->bestSize, wxSize(20, -1));
    EXPECT_EQ(roundTrip(*three, true).second->active()->title, L"0") << "without \"active\" the first";

    auto one = listOf(1, -1);
    // With a single window there is no choice to record, so the text has no active mark, and
    // reading makes that window the active one.
    auto [oneText, oneRead] = roundTrip(*one, false);
    EXPECT_EQ(oneText.find("<windows"), std::string::npos) << "one window writes a bare info: " << oneText;
    EXPECT_EQ(oneText.find("active"), std::string::npos) << oneText;
    ASSERT_EQ(oneRead->windows().size(), 1u);
    EXPECT_EQ(oneRead->active(), oneRead->windows()[0]);

    // A window whose class nobody registered does not come back, and its descriptor is dropped.
    std::string unknown = text;
    // Both quoted names are 11 characters long, and the new one does not contain the old, so the
    // loop ends.
    for (std::size_t at; (at = unknown.find("\"TestPanel\"")) != std::string::npos;)
        unknown.replace(at, 11, "\"Elsewhere\"");
    docking_test::LayoutReader reader(unknown);
    DockedWindowList none;
    none.serialize(reader.archive, &frame);
    EXPECT_TRUE(none.empty());
}
