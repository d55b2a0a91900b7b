/*
 * Exercises the property tree, its flat list and the Properties set that feeds both. Panels own
 * plain values, properties bound to their getters and setters go into a set, and the tests read
 * the tree through model indexes, archive text or recorded signals. A change runs from
 * setValueText through the property into the panel, then to the set or model, which evaluates the
 * enabled conditions again. Lifetime matters throughout: panels are declared ahead of the sets and
 * properties bound to them, and several tests keep a property beyond its set or model.
 */
#include "model/kelm_propertymodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "model/kelm_properties.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_valuepolicies.h"
#include "test_modelrecorder.h"
#include "test_texthook.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::Property;
using kelm::PropertyModel;
using kelm::RCPtr;
using kelm::String;
using testsupport::BracketingTextHook;
using testsupport::ModelRecorder;

namespace {

// An owner of a width and a visible flag, with defaults 10 and false.
class Panel : public kelm::GuardedObject
{
public:
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    // The same 10 as the default in widthPolicy, so an untouched panel counts as unchanged when
    // the tree is saved.
    double m_width = 10.0;
    bool m_visible = false;
};

// With a null category the description keeps none, and the set hangs the property at the top
// level.
std::shared_ptr<kelm::PropertyDescription> described(const wchar_t* name, const wchar_t* category)
{
    auto description = kelm::makePropertyDescription(name, String(name) + L" label", L"help");
    if (category != nullptr)
        description->category = kelm::PropertyDescription::Category{category, String(category) + L" label"};
    return description;
}

kelm::RealPropertyPolicy widthPolicy()
{
    kelm::RealPropertyPolicy policy;
    policy.defaultValue = 10.0;
    return policy;
}

// Width and title under "layout", a second width under "extra".
struct PanelSet
{
    // Three properties over two panels: width and title read and write panel, depth reads and
    // writes the width of other. Setting one width therefore leaves the other alone.
    PanelSet()
    {
        width = set.addProperty(&panel, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"width", L"layout"));
        kelm::YesNoPolicy hidden;
        hidden.hasDefault = true;
        title = set.addProperty(&panel, &Panel::visible, &Panel::setVisible, hidden, described(L"title", L"layout"));
        depth = set.addProperty(&other, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"depth", L"extra"));
    }

    // The panels stand before the set and so are destroyed after it. The properties hold their
    // addresses, and the set detaches the properties when it goes.
    Panel panel;
    Panel other;
    kelm::Properties set;
    RCPtr<Property> width;
    RCPtr<Property> title;
    RCPtr<Property> depth;
};

// Gives the saved element as one line: newlines are erased and the XML declaration ahead of the
// element is cut off. The inner block ends the element scope before the text is taken, so that the
// closing tag is in it.
std::string saved(PropertyModel& model)
{
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"properties"));
        model.serializeNode(saving, model.root());
    }
    std::string text;
    saving.toUtf8(text);
    std::erase(text, '\n');
    return text.substr(text.find("<properties"));
}

void load(PropertyModel& model, const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + xml;
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    // A failed ASSERT leaves only this function, not the calling test, which then goes on with
    // nothing loaded.
    ASSERT_TRUE(loading.beginElement(L"properties"));
    model.serializeNode(loading, model.root());
    loading.endElement();
}

} // namespace

TEST(PropertyModel, PropertiesHangUnderOneNodePerCategory)
{
    PanelSet panel;
    PropertyModel& model = panel.set.model();
    ASSERT_EQ(model.rowCount(ModelIndex::invalid()), 2);
    // The key alone decides: layout exists already, so its node is returned, the new label is
    // ignored and the row count stays at 2.
    EXPECT_EQ(model.category(L"layout", L"other label"), model.root().children[0]->property->asCategory());
    EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 2);

    const ModelIndex layout = model.index(0, 0, ModelIndex::invalid());
    EXPECT_EQ(model.displayText(layout, kelm::ValueRole::DisplayText), L"layout label");
    EXPECT_EQ(model.rowCount(layout), 2);
    const ModelIndex title = model.index(1, 1, layout);
    EXPECT_EQ(model.propertyAt(title), panel.title.get());
    // The expected parent index lies in column 1, like the index of title itself, and not in
    // column 0.
    EXPECT_EQ(model.parent(title), model.index(0, 1, ModelIndex::invalid()));
    EXPECT_EQ(model.displayText(model.index(0, 1, layout), kelm::ValueRole::DisplayText), L"10");
    EXPECT_EQ(model.displayText(title, 8), L"help");
    EXPECT_EQ(model.displayText(title, kelm::ValueRole::IdText), L"title");
    EXPECT_EQ(model.flags(model.index(0, 1, layout)), 5 | 2 | 8);
    EXPECT_EQ(model.flags(layout), 5 | 8 | 0x10);
    // The layout node has two rows, so row 5 does not exist; asking for its flags gives 0 instead
    // of failing.
    EXPECT_EQ(model.flags(model.index(5, 0, layout)), 0);
    // A category's first cell spans both columns, which leaves a span of 0 for its second; cells
    // of ordinary properties span 1.
    EXPECT_EQ(model.columnSpan(layout), 2);
    EXPECT_EQ(model.columnSpan(model.index(0, 1, ModelIndex::invalid())), 0);
    EXPECT_EQ(model.columnSpan(title), 1);
    EXPECT_TRUE(model.canExpand(title));
    EXPECT_EQ(model.nodeOf(panel.depth.get())->parent, model.root().children[1].get());
    EXPECT_EQ(model.findProperty(L"depth"), panel.depth.get());
    EXPECT_EQ(model.findProperty(L"nothing"), nullptr);

    // A top-level property that is no category does not count as one.
    model.addProperty(kelm::makeRC<kelm::PropertyCategory>(L"spare", L"Spare"));
    // This hangs the width property a second time, now at the top level. The rows are then layout,
    // extra, spare and width.
    const RCPtr<Property> plain = panel.set.add(panel.width, described(L"extra", nullptr));
    EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 4);
    // The top-level row named width is an ordinary property, so the search for a category passes
    // over it and a fifth row is made.
    EXPECT_NE(model.category(L"width", L"W"), nullptr);
    EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 5);

    // The flat list has a row for each add to the set: width, title, depth and width again.
    // Categories, and spare, which went straight into the model, are not in it.
    EXPECT_EQ(panel.set.flatList().rowCount(), 4);
    EXPECT_EQ(panel.set.editorStyle(), kelm::Properties::DefaultEditorStyle);

    // The lookup puts the requested number into the red channel, so the checks below can read
    // which system colour the model asked for.
    model.setSystemColourLookup([](int number) { return kelm::ModelColour{static_cast<std::uint8_t>(number), 0, 0, 255}; });
    EXPECT_EQ(model.attribute(layout, kelm::ValueRole::BackgroundColour)->red, 15);
    panel.title->setEnabled(false);
    // A disabled property gets its own text colour in the label column only; the value column
    // gives no colour.
    EXPECT_EQ(model.attribute(model.index(1, 0, layout), kelm::ValueRole::TextColour)->red, 17);
    EXPECT_FALSE(model.attribute(title, kelm::ValueRole::TextColour).has_value());
}

TEST(PropertyModel, AChangeReevaluatesEveryEnabledStateAndResetsOnce)
{
    PanelSet panel;
    PropertyModel& model = panel.set.model();
    // Both conditions depend on the width of panel but have different limits. At 25, depth fails
    // 25 < 20 and goes off, while title passes 25 < 30 and stays on.
    panel.depth->setEnabledCondition([&panel] { return panel.panel.width() < 20.0; });
    panel.title->setEnabledCondition([&panel] { return panel.panel.width() < 30.0; });
    ModelRecorder recorder(model);
    std::vector<Property*> modified;
    model.propertyModified.connect([&modified](Property* property) { modified.push_back(property); });

    panel.width->setValueText(L"25");
    EXPECT_FALSE(panel.depth->isEnabled());
    EXPECT_TRUE(panel.title->isEnabled());
    EXPECT_EQ(modified, std::vector<Property*>{panel.width.get()});
    // One reset stands for the whole change, although the state of depth changed along with the
    // value of width.
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"reset"});

    // Cleared, the model no longer hears its properties.
    model.clear();
    // The numbers are the parent row, with -1 for the top level, then the first and last row
    // removed: here 0 to 1, the two categories. The reset follows the removal.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,0,1)", "reset"}));
    panel.width->setValueText(L"5");
    EXPECT_EQ(modified.size(), 1u);
    EXPECT_TRUE(recorder.take().empty());
}

TEST(PropertyModel, SavesWhatDiffersAndLoadsWhatIsThere)
{
    PanelSet panel;
    PropertyModel& model = panel.set.model();
    // Categories are written even when nothing under them differs; properties at their default are
    // left out.
    EXPECT_EQ(saved(model), "<properties><layout value=\"\"/><extra value=\"\"/></properties>");

    panel.width->setValueText(L"12.5");
    panel.title->setValueText(L"yes");
    const std::string written = saved(model);
    EXPECT_EQ(written, "<properties><layout value=\"\"><width value=\"12.5\"/><title value=\"Yes\"/></layout>"
                       "<extra value=\"\"/></properties>");

    PanelSet other;
    // Set to a value other than the default and then missing from the loaded text: title must stay
    // true, which shows that loading does not reset what it does not find.
    other.panel.setVisible(true);
    load(other.set.model(), "<properties><layout><width value=\"12.5\"/></layout></properties>");
    EXPECT_EQ(other.panel.width(), 12.5);
    EXPECT_TRUE(other.panel.visible());
    EXPECT_EQ(other.other.width(), 10.0);

    // A null property is accepted by the add. It is the walk in serializeNode that refuses it.
    model.addProperty(RCPtr<Property>());
    EXPECT_THROW(
        {
            try {
                load(model, "<properties/>");
            } catch (const kelm::Exception& error) {
                EXPECT_EQ(error.message(), L"PropertyModel::serializeNode: null property");
                // Thrown on so that EXPECT_THROW sees the exception after its message was checked.
                throw;
            }
        },
        kelm::Exception);
}

// A property the text leaves out is passed over, and the properties after it still read.
TEST(PropertyModel, AMissingElementLeavesTheNextOnesReadable)
{
    PanelSet panel;
    // The text lacks width, the first property under layout. The reader must not use up the title
    // element while looking for it, or title would stay false.
    load(panel.set.model(), "<properties><layout><title value=\"Yes\"/></layout>"
                            "<extra><depth value=\"3\"/></extra></properties>");
    EXPECT_EQ(panel.panel.width(), 10.0);
    EXPECT_TRUE(panel.panel.visible());
    EXPECT_EQ(panel.other.width(), 3.0);

    // At the top level, too.
    Panel first;
    Panel second;
    kelm::Properties set;
    set.addProperty(&first, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"a", nullptr));
    set.addProperty(&second, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"b", nullptr));
    const std::string text = "<?xml version=\"1.0\"?><condition><b value=\"7\"/></condition>";
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    ASSERT_TRUE(loading.beginElement(L"condition"));
    // Reads out of the element the caller has opened, whatever its name. Here a is missing and
    // keeps 10, and b still finds its 7.
    set.model().serializeTopLevel(loading);
    loading.endElement();
    EXPECT_EQ(first.width(), 10.0);
    EXPECT_EQ(second.width(), 7.0);
}

TEST(PropertyModel, TopLevelCategoriesAreTransparent)
{
    PanelSet panel;
    PropertyModel& model = panel.set.model();
    // Now depth hangs both under extra and at the top level. The description passed here places
    // it, but does not rename it.
    panel.set.add(panel.depth, described(L"loose", nullptr));
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"condition"));
        model.serializeTopLevel(saving);
    }
    std::string text;
    saving.toUtf8(text);
    std::erase(text, '\n');
    // No category element appears, nor width or title. Unlike in serializeNode, depth is written
    // although 10 is its default, and under its own name, not as loose.
    EXPECT_EQ(text.substr(text.find("<condition")),
              "<condition><depth value=\"10\"/></condition>");
}

TEST(PropertyModel, PropertiesDetachTheirPropertiesWhenDestroyed)
{
    // Declared outside the block so that the property outlives the set, whose end has to cut it
    // off from the owner.
    RCPtr<Property> survivor;
    Panel owner;
    {
        kelm::Properties set;
        kelm::PropertyModel& model = set.model();
        ModelRecorder recorder(set.flatList());
        survivor = set.addProperty(&owner, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"w", nullptr));
        EXPECT_EQ(recorder.take(), std::vector<std::string>{"inserted(-1,0,0)"});
        EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 1);

        // The set puts its editor style into the policy; the model's own creation does not.
        model.addBoundProperty(L"bound", L"Bound", L"", &owner, &Panel::width, &Panel::setWidth, widthPolicy());
        using Real = kelm::PropertyBase2<kelm::IntToType<1>, double, kelm::RealPropertyPolicy>;
        // The policy is not reachable through Property, so the test casts to the typed base. For
        // the wrong type the pointer cast gives null, which the next check catches.
        const auto* bound = dynamic_cast<const Real*>(model.findProperty(L"bound"));
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->label(), L"Bound");
        EXPECT_EQ(bound->valuePolicy().editorStyle, 0);
        EXPECT_EQ(dynamic_cast<const Real&>(*survivor).valuePolicy().editorStyle, kelm::Properties::DefaultEditorStyle);
    }
    EXPECT_TRUE(survivor->isDetached());
    // Once detached, the property no longer reaches the panel: the 3 is not written and the width
    // stays at 10.
    survivor->setValueText(L"3");
    EXPECT_EQ(owner.width(), 10.0);
}

TEST(PropertyModel, NestedIndexesFindTheirParentsAndClearForgetsEveryProperty)
{
    Panel panel;
    auto model = std::make_unique<PropertyModel>();
    // Each property made here is bound to the same width, so a change through one is a change of
    // the value the others show.
    auto boundWidth = [&panel](const wchar_t* name) {
        using Accessor = kelm::PropertyAccessorMfn<Panel, decltype(&Panel::width), decltype(&Panel::setWidth)>;
        return RCPtr<Property>(kelm::makeRC<kelm::Property2<Accessor, kelm::RealPropertyPolicy>>(
            Accessor(&panel, &Panel::width, &Panel::setWidth), described(name, nullptr), widthPolicy()));
    };
    kelm::PropertyCategory* const group = model->category(L"group", L"Group");
    const RCPtr<Property> a = boundWidth(L"a");
    const RCPtr<Property> b = boundWidth(L"b");
    const RCPtr<Property> c = boundWidth(L"c");
    model->addProperty(a, group);
    model->addProperty(b, group);
    // The parent here is b, an ordinary property: nodes can hang under one just as under a
    // category. This gives three levels, group, b and c.
    model->addProperty(c, b.get());

    const ModelIndex top = model->index(0, 0, ModelIndex::invalid());
    const ModelIndex bIndex = model->index(1, 1, top);
    const ModelIndex cIndex = model->index(0, 1, bIndex);
    EXPECT_EQ(model->propertyAt(cIndex), c.get());
    EXPECT_EQ(model->parent(cIndex), model->index(1, 1, top));
    EXPECT_EQ(model->parent(model->parent(cIndex)), model->index(0, 1, ModelIndex::invalid()));
    EXPECT_FALSE(model->parent(top).isValid());
    EXPECT_EQ(model->rowCount(bIndex), 1);
    EXPECT_TRUE(model->hasChildren(bIndex));
    EXPECT_FALSE(model->hasChildren(cIndex));
    EXPECT_EQ(model->columnCount(cIndex), 2);
    // A row of -1 gives an index without a property, and an unknown role such as 99 gives an empty
    // text.
    EXPECT_EQ(model->propertyAt(model->index(-1, 0, ModelIndex::invalid())), nullptr);
    EXPECT_EQ(model->displayText(cIndex, 99), L"");
    EXPECT_FALSE(model->attribute(cIndex, kelm::ValueRole::TextColour).has_value());
    EXPECT_EQ(model->nodeOf(c.get())->parent, model->nodeOf(b.get()));
    EXPECT_EQ(model->findProperty(L"c"), c.get());

    // A change of a nested property announces once; after clearing, changes reach no model.
    int modified = 0;
    model->propertyModified.connect([&modified](Property*) { ++modified; });
    c->setValueText(L"3");
    // The change comes from the third level and still arrives once, although a and b share the
    // changed width.
    EXPECT_EQ(modified, 1);
    {
        // The recorder lives in its own block, so it is gone before the model it listens to is
        // destroyed further down.
        ModelRecorder recorder(*model);
        model->clear();
        // Only the top-level row is reported as removed; a, b and c go with it without signals of
        // their own.
        EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,0,0)", "reset"}));
        c->setValueText(L"4");
        EXPECT_TRUE(recorder.take().empty());
    }
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(model->rowCount(ModelIndex::invalid()), 0);

    // A destroyed model is no longer called by its properties.
    model->addProperty(a);
    // The property a hangs in the model again at this point, and the test's own pointer keeps it
    // alive.
    model.reset();
    a->setValueText(L"5");
    // Unlike the end of a Properties set, the end of a bare model does not detach the property, so
    // 5 still reaches the panel.
    EXPECT_EQ(panel.width(), 5.0);
}

namespace {

// The tree in pre-order, one "depth:name" per node ("depth:-" for a node without property).
std::vector<std::string> treeOf(PropertyModel& model)
{
    std::vector<std::string> lines;
    // A lambda cannot name itself, so it takes itself as the first argument and passes it on for
    // each level.
    const auto walk = [&lines](const auto& self, const kelm::PropertyNode& node, int depth) -> void {
        for (const RCPtr<kelm::PropertyNode>& child : node.children) {
            lines.push_back(std::to_string(depth) + ":" + (child->property ? child->property->name().toUtf8() : "-"));
            self(self, *child, depth + 1);
        }
    };
    walk(walk, model.root(), 0);
    return lines;
}

} // namespace

// The tree is made when it is first asked for; wherever that falls among the adds, it is the
// tree of every property added, in order, and it hears them from then on.
TEST(PropertyModel, TheTreeAskedForAtAnyPointIsTheTreeOfEveryAdd)
{
    // A category takes its place at its first add: layout with a, extra with b, then c. The later
    // adds d and a go under layout, the null property and b under extra.
    const std::vector<std::string> expected = {"0:layout", "1:a", "1:d", "1:a", "0:extra", "1:b",
                                               "1:-",      "1:b", "0:c"};
    // There are seven adds. With 0 the tree is made before the first of them; with 7 no index in
    // the inner loop matches, so it is first made below, after the flat list has lost a row.
    for (std::size_t askAt = 0; askAt <= 7; ++askAt) {
        SCOPED_TRACE("tree asked for after " + std::to_string(askAt) + " adds");
        // A set detaches its properties when it goes: each round makes its own.
        Panel panel;
        const auto width = [&panel](const wchar_t* name, const wchar_t* category) {
            // Each add needs both parts: the property, and a description that tells the set which
            // category to hang it under.
            return std::make_pair(kelm::makePropertyMfn(&panel, &Panel::width, &Panel::setWidth,
                                                        described(name, category), widthPolicy()),
                                  described(name, category));
        };
        const auto a = width(L"a", L"layout");
        const auto b = width(L"b", L"extra");
        // a and b twice: a property added again hangs again, and is heard once.
        const std::vector<std::pair<RCPtr<Property>, std::shared_ptr<kelm::PropertyDescription>>> adds = {
            a, b, width(L"c", nullptr), width(L"d", L"layout"), a, {RCPtr<Property>(), described(L"none", L"extra")},
            b};
        kelm::Properties set;
        for (std::size_t i = 0; i < adds.size(); ++i) {
            if (i == askAt)
                static_cast<void>(set.model());
            set.add(adds[i].first, adds[i].second);
        }
        // Rows the flat list drops stay in the tree, as they do in a tree made at once.
        set.flatList().rows().pop_front();
        PropertyModel& model = set.model();
        EXPECT_EQ(treeOf(model), expected);
        // A second request returns the same tree and does not build a new one, so references and
        // connections to it stay good.
        EXPECT_EQ(&set.model(), &model);

        ModelRecorder recorder(model);
        int modified = 0;
        model.propertyModified.connect([&modified](Property*) { ++modified; });
        a.first->setValueText(L"7");
        EXPECT_EQ(panel.width(), 7.0);
        // The property a hangs in two rows, yet its change is announced once and causes one reset.
        EXPECT_EQ(modified, 1);
        EXPECT_EQ(recorder.take(), std::vector<std::string>{"reset"});
    }
}

// Enabled states follow every change whether or not the tree was ever made, and come out the
// same either way.
TEST(PropertyModel, EnabledStatesFollowChangesBeforeTheTreeIsMade)
{
    struct Case
    {
        const char* name;
        bool treeFirst;
        bool treeBetween;
    };
    // The cases make the tree before the conditions are set, between two changes, or not at all.
    // In the last one the set has to evaluate the conditions without a tree.
    for (const Case& c : {Case{"tree first", true, false}, Case{"tree between", false, true},
                          Case{"no tree", false, false}}) {
        SCOPED_TRACE(c.name);
        PanelSet panel;
        if (c.treeFirst)
            static_cast<void>(panel.set.model());
        panel.depth->setEnabledCondition([&panel] { return panel.panel.width() < 20.0; });
        panel.title->setEnabledCondition([&panel] { return panel.panel.width() < 30.0; });
        panel.width->setValueText(L"25");
        EXPECT_FALSE(panel.depth->isEnabled());
        EXPECT_TRUE(panel.title->isEnabled());
        if (c.treeBetween) {
            static_cast<void>(panel.set.model());
            // Making the tree must not switch on again what the change to 25 had switched off.
            EXPECT_FALSE(panel.depth->isEnabled());
        }
        // At 35 both limits, 20 and 30, are passed and both properties go off; at 5 both come back
        // on.
        panel.width->setValueText(L"35");
        EXPECT_FALSE(panel.depth->isEnabled());
        EXPECT_FALSE(panel.title->isEnabled());
        panel.width->setValueText(L"5");
        EXPECT_TRUE(panel.depth->isEnabled());
        EXPECT_TRUE(panel.title->isEnabled());
    }
}

// A set that never made its tree is not called by a property that outlives it, and a
// condition that destroys the set ends the walk over its properties.
TEST(PropertyModel, ASetWithoutTreeIsNotCalledOnceGone)
{
    Panel owner;
    RCPtr<Property> survivor;
    {
        kelm::Properties set;
        survivor = set.addProperty(&owner, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"w", nullptr));
    }
    EXPECT_TRUE(survivor->isDetached());
    // The flag belongs to the property itself and can still be changed after detaching, with no
    // set left to hear of it.
    survivor->setStateFlag(false);
    EXPECT_FALSE(survivor->stateFlag());

    auto set = std::make_unique<kelm::Properties>();
    // The local pointers hold the properties past the end of the set, so closer still exists while
    // its own condition destroys the set.
    const RCPtr<Property> width =
        set->addProperty(&owner, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"width", nullptr));
    const RCPtr<Property> closer =
        set->addProperty(&owner, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"closer", nullptr));
    const RCPtr<Property> last =
        set->addProperty(&owner, &Panel::width, &Panel::setWidth, widthPolicy(), described(L"last", nullptr));
    bool armed = false;
    int asked = 0;
    // Takes set by reference, so the reset empties the very pointer checked below. Until armed is
    // true the condition only answers.
    closer->setEnabledCondition([&set, &armed] {
        if (armed)
            set.reset();
        return true;
    });
    last->setEnabledCondition([&asked] {
        ++asked;
        return true;
    });
    // Cleared and armed only once the conditions are in place, so evaluations made while setting
    // them up neither count nor destroy the set.
    asked = 0;
    armed = true;
    width->setValueText(L"12");
    EXPECT_EQ(set, nullptr);
    // Since last was added after closer, its condition comes later in the walk. A count of 0 shows
    // that the walk stopped when the set went.
    EXPECT_EQ(asked, 0);
    // The new value had reached the owner before the walk began, so it stays although the set is
    // gone.
    EXPECT_EQ(owner.width(), 12.0);
}

TEST(PropertyModel, TheFlatListShowsLabelsAndValuesUnderTitlesOfTheLanguageOfTheMoment)
{
    // Asks the list for its titles at each call. Titles stored when the list was made would fail
    // the comparison under the hook.
    const auto titles = [](kelm::FlatPropertyModel& list) {
        return std::vector<String>{list.columnTitle(0, ModelIndex::invalid()), list.columnTitle(1, ModelIndex::invalid())};
    };
    PanelSet before;
    kelm::FlatPropertyModel& list = before.set.flatList();
    ASSERT_EQ(list.columnCount(ModelIndex::invalid()), 2);
    EXPECT_EQ(titles(list), (std::vector<String>{L"Name", L"Value"}));
    // Changes the panel directly, past the property, so no signal tells the list. It must read the
    // value when asked to show 12.5.
    before.panel.setWidth(12.5);
    for (int row = 0; row < list.rowCount(ModelIndex::invalid()); ++row) {
        const Property& property = *list.rowAt(row)->property;
        EXPECT_EQ(list.displayText(ModelIndex(row, 0), kelm::ValueRole::DisplayText), property.label()) << row;
        EXPECT_EQ(list.displayText(ModelIndex(row, 1), kelm::ValueRole::DisplayText), property.valueText()) << row;
    }
    EXPECT_EQ(list.displayText(ModelIndex(0, 1), kelm::ValueRole::DisplayText), before.width->valueText());
    {
        // A set made before the language changed and one made after show the same titles.
        const BracketingTextHook hook;
        PanelSet after;
        EXPECT_EQ(titles(list), (std::vector<String>{L"[Name]", L"[Value]"}));
        EXPECT_EQ(titles(after.set.flatList()), (std::vector<String>{L"[Name]", L"[Value]"}));
    }
    PanelSet last;
    // With the hook's block left, the older list returns to the plain titles as well.
    EXPECT_EQ(titles(list), (std::vector<String>{L"Name", L"Value"}));
    EXPECT_EQ(titles(last.set.flatList()), (std::vector<String>{L"Name", L"Value"}));
}
