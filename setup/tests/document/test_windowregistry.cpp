#include "document/setup_windowregistry.h"

#include "xml/kelm_archivexml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::String;

namespace {

// Two small window classes of one family; no toolkit needed.
class TestWindow
{
public:
    virtual ~TestWindow() = default;
    virtual void serialize(Archive& archive) { archive.serializeChild(L"title", title); }

    String title;
    std::uint32_t argument = 0;
};

class PropertiesWindow : public TestWindow
{
};

class HistoryWindow : public TestWindow
{
public:
    void serialize(Archive& archive) override
    {
        TestWindow::serialize(archive);
        archive.serializeChild(L"depth", depth);
    }

    std::int32_t depth = 0;
};

// Never registered.
class OtherWindow : public TestWindow
{
};

template <class T, class Base = TestWindow>
std::unique_ptr<Base> make(std::uint32_t argument)
{
    auto window = std::make_unique<T>();
    window->argument = argument;
    return window;
}

void registerTestWindows()
{
    windowRegistry<TestWindow>().add<PropertiesWindow>(L"PropertiesPanel", &make<PropertiesWindow>);
    windowRegistry<TestWindow>().add<HistoryWindow>(L"UndoHistoryPanel", &make<HistoryWindow>);
}

// The windows written as elements named after their classes, and read back by walking the
// children of the layout whatever their names.
String writeLayout(const std::vector<TestWindow*>& windows)
{
    ArchiveXml archive(Archive::Save);
    archive.beginElement(L"layout");
    for (TestWindow* window : windows) {
        const String name = windowClassName<TestWindow>(*window);
        archive.beginElement(name.wc_str());
        window->serialize(archive);
        archive.endElement();
    }
    archive.endElement();
    String text;
    archive.toString(text, false);
    return text;
}

std::vector<std::unique_ptr<TestWindow>> readLayout(const String& text, std::uint32_t argument)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(text);
    std::vector<std::unique_ptr<TestWindow>> windows;
    archive.beginElement(L"layout");
    while (archive.enterNextChild()) {
        windows.emplace_back();
        createWindowFromArchive(archive, windows.back(), argument);
        archive.endElement();
    }
    archive.endElement();
    return windows;
}

} // namespace

TEST(WindowRegistry, NamesTheDynamicTypeOfRegisteredClassesOnly)
{
    registerTestWindows();
    const HistoryWindow history;
    const TestWindow& asBase = history;
    EXPECT_EQ(windowClassName<TestWindow>(asBase), L"UndoHistoryPanel");
    EXPECT_EQ(windowClassName<TestWindow>(PropertiesWindow()), L"PropertiesPanel");
    EXPECT_EQ(windowClassName<TestWindow>(OtherWindow()), L"");
    EXPECT_EQ(windowClassName<TestWindow>(TestWindow()), L"") << "the base itself is not registered";
}

TEST(WindowRegistry, WindowsWrittenUnderTheirNamesAreMadeAgainFromThem)
{
    registerTestWindows();
    HistoryWindow history;
    history.title = L"Undo";
    history.depth = 12;
    PropertiesWindow properties;
    properties.title = L"Props";
    const String text = writeLayout({&history, &properties});
    EXPECT_NE(text.find(L"<layout><UndoHistoryPanel><title>Undo</title><depth>12</depth></UndoHistoryPanel>"
                        L"<PropertiesPanel><title>Props</title></PropertiesPanel></layout>"),
              String::npos)
        << text.ToStdString();

    const auto windows = readLayout(text, 7);
    ASSERT_EQ(windows.size(), 2u);
    const auto* readHistory = dynamic_cast<const HistoryWindow*>(windows[0].get());
    ASSERT_NE(readHistory, nullptr);
    EXPECT_EQ(readHistory->title, L"Undo");
    EXPECT_EQ(readHistory->depth, 12);
    EXPECT_EQ(readHistory->argument, 7u);
    ASSERT_NE(dynamic_cast<const PropertiesWindow*>(windows[1].get()), nullptr);
    EXPECT_EQ(windows[1]->title, L"Props");
}

TEST(WindowRegistry, ANameNobodyRegisteredMakesNoWindow)
{
    registerTestWindows();
    const auto windows =
        readLayout(L"<layout><OtherWindow><title>x</title></OtherWindow><PropertiesPanel/></layout>", 0);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0], nullptr);
    EXPECT_NE(windows[1], nullptr) << "the next element is still read";
}

// Each test below registers into a family of its own, so that no other test sees its entries.
template <int Family>
class FamilyBase
{
public:
    virtual ~FamilyBase() = default;
    virtual void serialize(Archive&) {}
    int made = 0;
};

template <int Family>
class FamilyPanel : public FamilyBase<Family>
{
};

template <int Family>
class FamilyOther : public FamilyBase<Family>
{
};

// A factory that marks what it made, so that a test sees which factory ran.
template <template <int> class T, int Family, int Mark>
std::unique_ptr<FamilyBase<Family>> makeMarked(std::uint32_t)
{
    auto window = std::make_unique<T<Family>>();
    window->made = Mark;
    return window;
}

TEST(WindowRegistry, RegisteringAClassTwiceKeepsOneEntryWithTheLastNameAndFactory)
{
    using Base = FamilyBase<1>;
    using Panel = FamilyPanel<1>;
    WindowRegistry<Base>& registry = windowRegistry<Base>();
    registry.add<Panel>(L"ConfigureTab", &makeMarked<FamilyPanel, 1, 1>);
    registry.add<Panel>(L"ConfigureTab", &makeMarked<FamilyPanel, 1, 2>);
    EXPECT_EQ(registry.typeCount(), 1u);
    EXPECT_EQ(registry.nameCount(), 1u);
    EXPECT_EQ(windowClassName<Base>(Panel()), L"ConfigureTab");
    EXPECT_EQ(registry.create(L"ConfigureTab", 0)->made, 2);
    EXPECT_EQ(&registry, &windowRegistry<Base>()) << "one registry for the process";
}

TEST(WindowRegistry, AClassRegisteredUnderANewNameWritesTheNewNameAndBothNamesRead)
{
    using Base = FamilyBase<2>;
    WindowRegistry<Base>& registry = windowRegistry<Base>();
    registry.add<FamilyPanel<2>>(L"OldPanel", &makeMarked<FamilyPanel, 2, 1>);
    registry.add<FamilyPanel<2>>(L"NewPanel", &makeMarked<FamilyPanel, 2, 2>);
    registry.add<FamilyOther<2>>(L"Other", &makeMarked<FamilyOther, 2, 3>);

    EXPECT_EQ(windowClassName<Base>(FamilyPanel<2>()), L"NewPanel");
    EXPECT_EQ(windowClassName<Base>(FamilyOther<2>()), L"Other");
    EXPECT_EQ(registry.typeCount(), 2u);
    // Layouts written under the earlier name still read.
    EXPECT_EQ(registry.create(L"OldPanel", 0)->made, 1);
    EXPECT_EQ(registry.create(L"NewPanel", 0)->made, 2);
    EXPECT_EQ(registry.create(L"newpanel", 0)->made, 2) << "names match without regard to case";
    EXPECT_EQ(registry.create(L"OLDPANEL", 0)->made, 1);
}
