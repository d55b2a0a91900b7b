// The property groups of pages and gauges in the XML setup file: element names, what is and
// is not written, errors of single properties, elements nobody reads, and the repeated read of
// a gauge whose properties depend on a value.
#include "xmlsetup/test_setupxmlpagesfixture.h"

#include "gauges/setup_gaugeshape.h"
#include "gauges/test_gaugetree.h"
#include "xmlsetup/setup_setupxmlarchive.h"

#include "fonts/setup_fonts.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_properties.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Two numbers and a flag, whose text is "1" or "0" and nothing else.
class Owner : public kelm::GuardedObject
{
public:
    double a() const { return m_a; }
    void setA(double v) { m_a = v; }
    bool b() const { return m_b; }
    void setB(bool v) { m_b = v; }
    double c() const { return m_c; }
    void setC(double v) { m_c = v; }

private:
    double m_a = 1;
    bool m_b = false;
    double m_c = 3;
};

std::shared_ptr<kelm::PropertyDescription> described(const wchar_t* key, const wchar_t* label, std::uint32_t flags = 0)
{
    auto description = kelm::makePropertyDescription(key, label, L"");
    description->flags = flags;
    return description;
}

// The owner's rows: a under a folder key, b, a preview of c that is not stored, c under a
// label only, and a second row of a whose key differs only after "[".
struct OwnerSet
{
    explicit OwnerSet(Owner& owner)
    {
        set.addProperty(&owner, &Owner::a, &Owner::setA, kelm::RealPropertyPolicy{},
                        described(L"gauge/Graph/line width[px]", L"Line width"));
        set.addProperty(&owner, &Owner::b, &Owner::setB, kelm::BoolPropertyPolicy{}, described(L"gauge/b", L"B"));
        set.addProperty(&owner, &Owner::c, &Owner::setC, kelm::RealPropertyPolicy{},
                        described(L"gauge/preview", L"Preview", kelm::PropertyDescription::NotArchived));
        set.addProperty(&owner, &Owner::c, &Owner::setC, kelm::RealPropertyPolicy{}, described(L"", L"2nd Colour"));
        set.addProperty(&owner, &Owner::a, &Owner::setA, kelm::RealPropertyPolicy{},
                        described(L"gauge/Graph/line width[mm]", L"Line width again"));
    }
    kelm::Properties set;
};

std::vector<std::string> childNames(const std::string& xml)
{
    std::vector<std::string> names;
    for (std::size_t at = xml.find("<properties>"); at != std::string::npos;) {
        at = xml.find('<', at + 1);
        if (at == std::string::npos || xml.compare(at, 2, "</") == 0)
            break;
        const std::size_t end = xml.find_first_of(" />", at);
        names.push_back(xml.substr(at + 1, end - at - 1));
        at = xml.find('>', at);
    }
    return names;
}

} // namespace

TEST(SetupXmlPropertyNames, KeysBecomeElementNamesInTheStepsOrder)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"gauge/Graph/line width[px]", "line_width"},
        {"screen/gauge/Shape/Graph/Warning/x", "x"},
        // Each folder word only at the front of what the step before left, and only once.
        {"Shape/gauge/x", "gauge_x"},
        {"gauge/gauge/x", "gauge_x"},
        {"Warning/Shape/x", "Shape_x"},
        {"gauge/shape/x", "shape_x"},
        {"  a b [c] d", "a_b"},
        {"2nd Colour", "item_2nd_Colour"},
        {"gauge/ 7 x", "item_7_x"},
        {"[all]", "item_"},
        // "Shape/" is tried before "Graph/": what "Graph/" leaves keeps its "Shape/".
        {"Graph/Shape/x", "Shape_x"},
        {"screen/screen/x", "screen_x"},
        // The cut comes before the trim, the trim before the replacements.
        {"gauge/ line [a/b] c", "line"},
        {"a/ b", "a__b"},
        {"Screen/x", "Screen_x"},
        {"9", "item_9"},
        {"plain", "plain"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(SetupXmlArchive::propertyElementName(kelm::String::fromUtf8(key.c_str())).toUtf8(), name) << key;
}

// What the steps leave is made a name the file's reader takes: letters, digits, "_", ":", "-"
// and "." of ASCII, never beginning with a digit, "-" or ".".
TEST(SetupXmlPropertyNames, NamesTheStepsLeaveInvalidBecomeValidNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a&b", "a_b"},
        {"x<y>", "x_y_"},
        {"say \"hi\"", "say__hi_"},
        {"it's", "it_s"},
        {"", "item_"},
        {"  ", "item_"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr__e"},
        {"\xC3\xA9t\xC3\xA9", "_t_"},
        {"-x", "item_-x"},
        {".5", "item_.5"},
        {"#1", "_1"},
        {"gauge/100%", "item_100_"},
        {"a.b-c:d_e", "a.b-c:d_e"},
        {"tab\there", "tab_here"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(SetupXmlArchive::propertyElementName(kelm::String::fromUtf8(key.c_str())).toUtf8(), name) << key;
}

class SetupXmlPropertyGroups : public SetupXmlPagesTest
{
protected:
    std::string saved(kelm::Properties& set)
    {
        kelm::ArchiveXmlDoc document(kelm::Archive::Save);
        SetupXmlReport report;
        {
            SetupXmlArchive archive(*m_setup, document, report);
            kelm::ArchiveElementScope scope(document, true);
            document.beginElement(L"gauge");
            archive.serializeProperties(document, set);
        }
        EXPECT_TRUE(report.empty());
        std::string text;
        document.toUtf8(text);
        return text;
    }

    SetupXmlReport loaded(kelm::Properties& set, const std::string& properties)
    {
        const std::string text = "<gauge>\n<properties>\n" + properties + "\n</properties>\n</gauge>";
        kelm::ArchiveXmlDoc document(kelm::Archive::Load);
        document.parse(text.data(), text.data() + text.size());
        SetupXmlReport report;
        SetupXmlArchive archive(*m_setup, document, report);
        kelm::ArchiveElementScope scope(document, true);
        document.beginElement(L"gauge");
        archive.serializeProperties(document, set);
        return report;
    }

    // The children of page 1's property group as the export writes them, one per element at
    // the first level below "properties" (a font's fields below it join their element).
    std::vector<std::string> pageOneElements()
    {
        const std::string pageFile = exported(*m_setup);
        const std::string section = pageFile.substr(pageFile.find("<page id=\"1\""));
        const std::size_t open = section.find("<properties>");
        const std::size_t depth = open - section.rfind('\n', open);
        std::vector<std::string> elements;
        const std::size_t close = section.rfind('\n', section.find("</properties>"));
        for (std::size_t at = section.find('\n', open); at < close; at = section.find('\n', at + 1)) {
            const std::string line = section.substr(at + 1, section.find('\n', at + 1) - at - 1);
            const std::size_t tag = line.find('<');
            if (tag == std::string::npos)
                continue;
            if (elements.empty() || (tag == depth && line.compare(tag, 2, "</") != 0))
                elements.push_back(line.substr(tag));
            else
                elements.back() += "\n" + line;
        }
        return elements;
    }

    std::shared_ptr<SetupModel> m_setup = newSetupModel(XmlTestDisplay);
};

TEST_F(SetupXmlPropertyGroups, StoredPropertiesAreWrittenInTableOrderUnderTheirNames)
{
    Owner owner;
    OwnerSet rows(owner);
    const std::string text = saved(rows.set);
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"line_width", "b", "item_2nd_Colour", "line_width"})) << text;
    EXPECT_EQ(text.find("preview"), std::string::npos);
}

// Labels that are no element names as they stand: the file they give parses, and each value
// comes back to its own property.
TEST_F(SetupXmlPropertyGroups, PropertiesWithoutAValidNameComeBackFromTheFile)
{
    struct Owner3 : kelm::GuardedObject
    {
        double a() const { return values[0]; }
        void setA(double v) { values[0] = v; }
        double b() const { return values[1]; }
        void setB(double v) { values[1] = v; }
        double c() const { return values[2]; }
        void setC(double v) { values[2] = v; }
        double values[3] = {0, 0, 0};
    };
    const auto rowsOf = [](Owner3& owner, kelm::Properties& set) {
        set.addProperty(&owner, &Owner3::a, &Owner3::setA, kelm::RealPropertyPolicy{}, described(L"", L"Fuel & Oil"));
        set.addProperty(&owner, &Owner3::b, &Owner3::setB, kelm::RealPropertyPolicy{}, described(L"gauge/<\"x\">", L"X"));
        set.addProperty(&owner, &Owner3::c, &Owner3::setC, kelm::RealPropertyPolicy{}, described(L"", L"Gr\u00F6\u00DFe"));
    };
    Owner3 source;
    source.values[0] = 1.5;
    source.values[1] = -2;
    source.values[2] = 11.0 / 3.0;
    kelm::Properties written;
    rowsOf(source, written);
    const std::string text = saved(written);
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"Fuel___Oil", "__x__", "Gr__e"})) << text;

    const std::size_t begin = text.find("<properties>") + std::string("<properties>").size();
    const std::string properties = text.substr(begin, text.find("</properties>") - begin);
    Owner3 target;
    kelm::Properties read;
    rowsOf(target, read);
    const SetupXmlReport report = loaded(read, properties);
    EXPECT_TRUE(report.empty()) << displayTextsOf(report).front();
    EXPECT_EQ(target.values[0], 1.5);
    EXPECT_EQ(target.values[1], -2);
    EXPECT_EQ(target.values[2], 11.0 / 3.0);
}

TEST_F(SetupXmlPropertyGroups, AFailingPropertyIsReportedAtItsLineAndTheNextOneIsRead)
{
    Owner owner;
    OwnerSet rows(owner);
    // Elements of one name go to the properties of that name in table order.
    const SetupXmlReport report = loaded(rows.set, "<line_width value=\"5\"/>\n<b value=\"abc\"/>\n"
                                                   "<item_2nd_Colour value=\"7\"/>\n<line_width value=\"8\"/>\n"
                                                   "<preview value=\"9\"/>");
    ASSERT_EQ(report.size(), 1U);
    EXPECT_EQ(report.entries().front().level, SetupXmlReport::Error);
    EXPECT_EQ(report.entries().front().text.toUtf8().rfind("Error serializing property 'b': ", 0), 0U)
        << report.entries().front().text.toUtf8();
    EXPECT_EQ(report.entries().front().line, 4);
    EXPECT_EQ(owner.a(), 8);
    EXPECT_FALSE(owner.b());
    EXPECT_EQ(owner.c(), 7);

    // A property the file leaves out keeps its value.
    Owner other;
    OwnerSet otherRows(other);
    EXPECT_TRUE(loaded(otherRows.set, "<b value=\"1\"/>").empty());
    EXPECT_EQ(other.a(), 1);
    EXPECT_TRUE(other.b());
    EXPECT_EQ(other.c(), 3);
}

// Fonts travel in their own form, whether their getter hands out a copy or a reference, also
// when several properties of one class share a set and a plain property sits between them.
TEST_F(SetupXmlPropertyGroups, FontPropertiesOfBothGetterFormsComeBackFromTheFile)
{
    using kelm::GaugeFont;
    struct FontOwner : kelm::GuardedObject
    {
        GaugeFont copied() const { return first; }
        const GaugeFont& referenced() const { return second; }
        void setCopied(const GaugeFont& font) { first = font; }
        void setReferenced(const GaugeFont& font) { second = font; }
        double number() const { return value; }
        void setNumber(double v) { value = v; }
        GaugeFont first{L"Arial", 14};
        GaugeFont second{L"Arial", 14};
        double value = 0;
    };
    const kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy> fontPolicy;
    const auto rowsOf = [&fontPolicy](FontOwner& one, FontOwner& two, kelm::Properties& set) {
        set.addProperty(&one, &FontOwner::referenced, &FontOwner::setReferenced, fontPolicy, described(L"r1", L"R1"));
        set.addProperty(&one, &FontOwner::number, &FontOwner::setNumber, kelm::RealPropertyPolicy{}, described(L"n", L"N"));
        set.addProperty(&one, &FontOwner::copied, &FontOwner::setCopied, fontPolicy, described(L"c1", L"C1"));
        set.addProperty(&two, &FontOwner::copied, &FontOwner::setCopied, fontPolicy, described(L"c2", L"C2"));
        set.addProperty(&two, &FontOwner::referenced, &FontOwner::setReferenced, fontPolicy, described(L"r2", L"R2"));
    };
    FontOwner one;
    FontOwner two;
    one.second = GaugeFont(L"Courier", 9);
    one.second.style = GaugeFont::Bold;
    one.first = GaugeFont(L"Times", 22);
    one.value = 2.5;
    two.first = GaugeFont(L"Verdana", 11);
    two.first.style = GaugeFont::Italic;
    two.second = GaugeFont(L"Helvetica", 30);
    // A font's store is an undo step of the setup.
    kelm::Properties written(m_setup.get());
    rowsOf(one, two, written);
    const std::string text = saved(written);
    for (const char* font : {"<r1>\n<name>Courier</name>\n<size>9</size>\n<bold>1</bold>\n</r1>",
                             "<c1>\n<name>Times</name>\n<size>22</size>\n</c1>",
                             "<c2>\n<name>Verdana</name>\n<size>11</size>\n<italic>1</italic>\n</c2>",
                             "<r2>\n<name>Helvetica</name>\n<size>30</size>\n</r2>"})
        EXPECT_NE(text.find(font), std::string::npos) << font << "\n" << text;

    const std::size_t begin = text.find("<properties>") + std::string("<properties>").size();
    const std::string properties = text.substr(begin, text.find("</properties>") - begin);
    FontOwner oneBack;
    FontOwner twoBack;
    kelm::Properties read(m_setup.get());
    rowsOf(oneBack, twoBack, read);
    const SetupXmlReport report = loaded(read, properties);
    EXPECT_TRUE(report.empty()) << displayTextsOf(report).front();
    EXPECT_EQ(oneBack.second, one.second);
    EXPECT_EQ(oneBack.first, one.first);
    EXPECT_EQ(oneBack.value, 2.5);
    EXPECT_EQ(twoBack.first, two.first);
    EXPECT_EQ(twoBack.second, two.second);
}

// One archive writes many sets and finds each property's names by where its name's text
// lives: a text changed in that place still gives its own element name, each time it changes.
TEST_F(SetupXmlPropertyGroups, ANameTextChangedInItsPlaceGivesItsOwnElementName)
{
    Owner owner;
    const auto description = described(L"gauge/alpha", L"Alpha");
    kelm::Properties set;
    set.addProperty(&owner, &Owner::a, &Owner::setA, kelm::RealPropertyPolicy{}, description);
    const wchar_t* const place = description->name.wc_str();
    const std::vector<const wchar_t*> keys = {L"gauge/alpha", L"gauge/alpha", L"gauge/gamma", L"gauge/b",
                                              L"gauge/alpha", L"Shape/b"};
    kelm::ArchiveXmlDoc document(kelm::Archive::Save);
    SetupXmlReport report;
    {
        SetupXmlArchive archive(*m_setup, document, report);
        kelm::ArchiveElementScope top(document, true);
        document.beginElement(L"gauges");
        for (const wchar_t* key : keys) {
            description->name = key;
            ASSERT_EQ(description->name.wc_str(), place);
            kelm::ArchiveElementScope scope(document, true);
            document.beginElement(L"gauge");
            archive.serializeProperties(document, set);
        }
    }
    EXPECT_TRUE(report.empty());
    std::string text;
    document.toUtf8(text);
    std::vector<std::string> names;
    for (std::size_t at = text.find("<properties>"); at != std::string::npos; at = text.find("<properties>", at + 1))
        names.push_back(childNames(text.substr(at)).front());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "alpha", "gamma", "b", "alpha", "b"})) << text;
}

TEST_F(SetupXmlPropertyGroups, ElementsNoStoredPropertyTakesAreNamedWithTheirLines)
{
    // Through a page's property group, which checks what its object's table took.
    const std::shared_ptr<ScreenPage> page = pageOf(*m_setup, 1);
    ASSERT_TRUE(page);
    const std::string pageFile = exported(*m_setup);
    const std::string section = pageFile.substr(pageFile.find("<page id=\"1\""));
    const std::size_t end = section.find("</properties>");
    ASSERT_NE(end, std::string::npos);
    const std::string properties = section.substr(section.find("<properties>"), end - section.find("<properties>"));
    const std::string body = pagesOf("<page id=\"1\">" + properties +
                                     "\n<x value=\"1\"/>\n</properties></page>");
    const SetupXmlImportResult result = import(body);
    ASSERT_TRUE(result.setup);
    ASSERT_EQ(result.report.size(), 1U) << displayTextsOf(result.report).front();
    EXPECT_EQ(result.report.entries().front().text.toUtf8(), "Unknown element \"x\" in \"properties\"");
    EXPECT_EQ(result.report.entries().front().level, SetupXmlReport::Warning);
    EXPECT_GT(result.report.entries().front().line, 3);

    // One element more of a name than properties of it is named as well.
    const std::size_t first = properties.find('<', 1);
    const std::string element = properties.substr(first, properties.find('>', first) + 1 - first);
    const SetupXmlImportResult twice = import(pagesOf("<page id=\"1\">" + properties + element + "</properties></page>"));
    ASSERT_TRUE(twice.setup);
    ASSERT_EQ(twice.report.size(), 1U);
    EXPECT_NE(twice.report.entries().front().text.toUtf8().find("Unknown element"), std::string::npos);
}

// The check of a group's elements does not depend on their order: in any order each element
// is taken by its property, and an unknown one or one too many of a name is named at its own
// line, wherever it stands.
TEST_F(SetupXmlPropertyGroups, ElementsInAnyOrderAreTakenAndOnlyTheSurplusIsNamed)
{
    const std::vector<std::string> elements = pageOneElements();
    ASSERT_GE(elements.size(), 3U);
    const std::vector<std::string> reversed(elements.rbegin(), elements.rend());
    std::vector<std::string> rotated(elements.begin() + 1, elements.end());
    rotated.push_back(elements.front());

    const auto with = [](std::vector<std::string> list, std::size_t at, const std::string& element) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), element);
        return list;
    };
    const std::string unknown = "<x value=\"1\"/>";
    struct Case
    {
        const char* what;
        std::vector<std::string> elements;
        // The element named, as its last occurrence in the file; empty: none.
        std::string named;
    } cases[] = {
        {"table order", elements, ""},
        {"reversed", reversed, ""},
        {"rotated", rotated, ""},
        {"unknown first", with(elements, 0, unknown), unknown},
        {"unknown amid reversed", with(reversed, reversed.size() / 2, unknown), unknown},
        {"one too many at the end", with(elements, elements.size(), elements.front()), elements.front()},
        {"one too many before its own", with(reversed, 0, elements.front()), elements.front()},
        {"one too many of the last, first", with(elements, 0, elements.back()), elements.back()},
    };
    for (const Case& c : cases) {
        std::string properties;
        for (const std::string& element : c.elements)
            properties += "\n" + element;
        const std::string body = pagesOf("<page id=\"1\"><properties>" + properties + "\n</properties></page>");
        const SetupXmlImportResult result = import(body);
        ASSERT_TRUE(result.setup) << c.what;
        if (c.named.empty()) {
            EXPECT_TRUE(result.report.empty()) << c.what << ": " << displayTextsOf(result.report).front();
            continue;
        }
        ASSERT_EQ(result.report.size(), 1U) << c.what;
        const SetupXmlReportEntry& entry = result.report.entries().front();
        const std::string name = c.named.substr(1, c.named.find_first_of(" />", 1) - 1);
        EXPECT_EQ(entry.text.toUtf8(), "Unknown element \"" + name + "\" in \"properties\"") << c.what;
        const std::string file = xmlFile(body);
        const std::size_t last = file.rfind(c.named);
        EXPECT_EQ(entry.line, 1 + std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(last), '\n'))
            << c.what;
    }
}

// What one group's properties took is not carried into the next group's check: a group
// whose file leaves out an element, then a group with that element twice, gives the one
// warning of the second group's surplus.
TEST_F(SetupXmlPropertyGroups, AGroupsCheckStartsFromItsOwnPropertiesAlone)
{
    const std::vector<std::string> elements = pageOneElements();
    ASSERT_GE(elements.size(), 2U);
    std::string without;
    for (std::size_t i = 1; i < elements.size(); ++i)
        without += "\n" + elements[i];
    std::string twice = "\n" + elements.front();
    for (const std::string& element : elements)
        twice += "\n" + element;
    const std::string body = pagesOf("<page id=\"1\"><properties>" + without + "\n</properties></page>" +
                                     "<page id=\"1\"><properties>" + twice + "\n</properties></page>");
    const SetupXmlImportResult result = import(body);
    ASSERT_TRUE(result.setup);
    ASSERT_EQ(result.report.size(), 1U);
    const SetupXmlReportEntry& entry = result.report.entries().front();
    const std::string name = elements.front().substr(1, elements.front().find_first_of(" />", 1) - 1);
    EXPECT_EQ(entry.text.toUtf8(), "Unknown element \"" + name + "\" in \"properties\"");
    const std::string file = xmlFile(body);
    const std::size_t second = file.find(elements.front(), file.find(elements.front(), file.rfind("<page id=\"1\"")) + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(entry.line, 1 + std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(second), '\n'));
}

TEST_F(SetupXmlPropertyGroups, ASecondReadSetsThePropertiesTheFirstReadBroughtIn)
{
    const_cast<DisplayDefinition&>(m_setup->displayDefinition()).hasShapeMarkers = true;
    GaugeModel& gauges = gaugesOf(*m_setup, 1);
    kelm::SetupUndoScope scope(*m_setup, kelm::String(L"build"));
    const GaugeRect at{{10, 10}, {40, 40}};
    const auto source = std::dynamic_pointer_cast<ShapeGauge>(gauges.addGauge(ShapeGauge::TypeCode, at));
    ASSERT_TRUE(source);
    source->setShapeType(ShapeGauge::Marker);
    source->item()->insertValueT<double>(VID_ASPECT_RATIO, 2.5);
    source->item()->insertValueT<double>(VID_SIZEXPCNT, 45.0);
    source->load();

    kelm::ArchiveXmlDoc out(kelm::Archive::Save);
    SetupXmlReport report;
    {
        SetupXmlArchive archive(*m_setup, out, report);
        kelm::ArchiveElementScope element(out, true);
        out.beginElement(L"gauge");
        archive.serializePropertyGroup(*source);
    }
    std::string text;
    out.toUtf8(text);

    // A rectangle offers no marker rows until its shape is read.
    const auto target = std::dynamic_pointer_cast<ShapeGauge>(gauges.addGauge(ShapeGauge::TypeCode, at));
    ASSERT_TRUE(target);
    const std::size_t rowsBefore = target->properties().flatList().rows().size();
    kelm::ArchiveXmlDoc in(kelm::Archive::Load);
    in.parse(text.data(), text.data() + text.size());
    {
        SetupXmlArchive archive(*m_setup, in, report);
        kelm::ArchiveElementScope element(in, true);
        in.beginElement(L"gauge");
        archive.serializePropertyGroup(*target);
    }
    EXPECT_TRUE(report.empty()) << displayTextsOf(report).front();
    EXPECT_GT(target->properties().flatList().rows().size(), rowsBefore);
    EXPECT_EQ(storedValue<std::uint8_t>(*target->item(), VID_SHAPE, 0), ShapeGauge::Marker);
    EXPECT_EQ(storedValue<double>(*target->item(), VID_ASPECT_RATIO, 0), 2.5);
    EXPECT_EQ(storedValue<double>(*target->item(), VID_SIZEXPCNT, 0), 45.0);
}

namespace {

// A number the file always gives as 1 and that never takes it, so that each read of the
// group sets it once more; each write asks for its gauge's set to be rebuilt, as a kind does
// whose value decides its rows.
class Probe : public kelm::GuardedObject
{
public:
    explicit Probe(Gauge& owner) : m_owner(owner) {}
    double value() const { return 0; }
    void set(double)
    {
        ++reads;
        m_owner.refreshProperties();
    }
    int reads = 0;

private:
    Gauge& m_owner;
};

// Code 7 while a test runs: each new property table has one row more than the one before,
// so the set never stands still.
class RestlessGauge : public gaugetest::SwatchGauge
{
public:
    RestlessGauge(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code)
        : SwatchGauge(model, item, code), probe(*this)
    {
    }
    void defineProperties(kelm::Properties& properties) override
    {
        SwatchGauge::defineProperties(properties);
        properties.addProperty(&probe, &Probe::value, &Probe::set, kelm::RealPropertyPolicy{},
                               described(L"gauge/probe", L"Probe"));
        for (int i = 0; i < defines % 3; ++i)
            properties.addProperty(&probe, &Probe::value, &Probe::set, kelm::RealPropertyPolicy{},
                                   described(L"", (L"Extra " + std::to_wstring(defines)).c_str()));
    }
    Probe probe;
};

} // namespace

TEST_F(SetupXmlPropertyGroups, AGroupWhoseSetNeverStandsStillIsReadAThousandTimesMore)
{
    RestlessGauge* made = nullptr;
    gaugetest::KindScope kind(7, [&made](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
        auto gauge = std::make_shared<RestlessGauge>(model, item, code);
        made = gauge.get();
        return std::shared_ptr<Gauge>(gauge);
    });
    const SetupXmlImportResult result =
        import(pagesOf("<page id=\"1\"><gauges><gauge type=\"TEXT\"><properties><probe value=\"1\"/>"
                       "</properties></gauge></gauges></page>"));
    ASSERT_TRUE(result.setup);
    ASSERT_TRUE(made);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    // The first read and at most a thousand repetitions.
    EXPECT_EQ(made->probe.reads, 1 + SetupXmlArchive::MaxPropertyReads);
}

namespace {

// Code 7 while a test runs: the probe's write does what its case says to the gauge's set.
class ProbedGauge : public gaugetest::SwatchGauge
{
public:
    enum class Write { Nothing, AsksForARebuild, RebuildsTheSet, ReloadsTheGauge };

    ProbedGauge(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code, Write write)
        : SwatchGauge(model, item, code), m_write(write)
    {
    }

    double value() const { return m_value; }
    void set(double value)
    {
        m_value = value;
        switch (m_write) {
        case Write::Nothing:
            break;
        case Write::AsksForARebuild:
            refreshProperties();
            break;
        case Write::RebuildsTheSet:
            properties();
            break;
        case Write::ReloadsTheGauge:
            reload();
            break;
        }
    }
    void defineProperties(kelm::Properties& properties) override
    {
        SwatchGauge::defineProperties(properties);
        properties.addProperty(this, &ProbedGauge::value, &ProbedGauge::set, kelm::RealPropertyPolicy{},
                               described(L"gauge/probe", L"Probe"));
    }

private:
    Write m_write;
    double m_value = 0;
};

} // namespace

TEST_F(SetupXmlPropertyGroups, TheReadsOwnSetServesTheCheckUnlessItWasRebuiltOrAskedToBe)
{
    using Write = ProbedGauge::Write;
    struct Case
    {
        const char* name;
        Write write;
        int builds;
    } cases[] = {
        {"the write touches no set", Write::Nothing, 1},
        {"the write asks for a rebuild", Write::AsksForARebuild, 2},
        // The set the read went through is gone: the check must not use it.
        {"the write rebuilds the set", Write::RebuildsTheSet, 3},
        {"the write reloads the gauge", Write::ReloadsTheGauge, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbedGauge* made = nullptr;
        gaugetest::KindScope kind(7, [&made, &c](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                                 std::uint16_t code) {
            auto gauge = std::make_shared<ProbedGauge>(model, item, code, c.write);
            made = gauge.get();
            return std::shared_ptr<Gauge>(gauge);
        });
        const SetupXmlImportResult result = import(pagesOf(
            "<page id=\"1\"><gauges><gauge type=\"TEXT\"><properties><probe value=\"2.5\"/><stray value=\"1\"/>"
            "</properties></gauge></gauges></page>"));
        ASSERT_TRUE(result.setup);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->value(), 2.5);
        EXPECT_EQ(made->defines, c.builds);
        // The check after the read still names what no row took.
        const std::vector<std::string> texts = displayTextsOf(result.report);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts.front().find("Unknown element \"stray\" in \"properties\""), std::string::npos) << texts.front();
        // Once the read is over, the rebuilds asked are made again.
        const int after = made->defines;
        made->refreshProperties();
        EXPECT_EQ(made->defines, after + 1);
    }
}

namespace {

// Code 7 while a test runs: each value read into the probe asks the gauge's set to be rebuilt,
// as a kind does whose value decides its rows.
class RefreshingGauge : public gaugetest::SwatchGauge
{
public:
    class Probe : public kelm::GuardedObject
    {
    public:
        explicit Probe(RefreshingGauge& gauge) : m_gauge(gauge) {}
        double value() const { return m_value; }
        void set(double value)
        {
            m_value = value;
            m_gauge.refreshProperties();
        }

    private:
        RefreshingGauge& m_gauge;
        double m_value = 0;
    };

    using SwatchGauge::SwatchGauge;
    void defineProperties(kelm::Properties& properties) override
    {
        SwatchGauge::defineProperties(properties);
        for (Probe& probe : probes)
            properties.addProperty(&probe, &Probe::value, &Probe::set, kelm::RealPropertyPolicy{},
                                   described((L"gauge/probe" + std::to_wstring(&probe - probes.data())).c_str(), L"Probe"));
    }
    std::vector<Probe> probes{Probe(*this), Probe(*this), Probe(*this)};
};

} // namespace

TEST_F(SetupXmlPropertyGroups, RebuildsTheReadsAskForWaitForTheCheckThatFollowsTheRead)
{
    RefreshingGauge* made = nullptr;
    gaugetest::KindScope kind(7, [&made](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
        auto gauge = std::make_shared<RefreshingGauge>(model, item, code);
        made = gauge.get();
        return std::shared_ptr<Gauge>(gauge);
    });
    const SetupXmlImportResult result =
        import(pagesOf("<page id=\"1\"><gauges><gauge type=\"TEXT\"><properties><probe0 value=\"1.5\"/>"
                       "<probe1 value=\"2.5\"/><probe2 value=\"3.5\"/></properties></gauge></gauges></page>"));
    ASSERT_TRUE(result.setup);
    ASSERT_TRUE(made);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    // Every row of the set being read took its value, though each write asked for a new set.
    const double want[] = {1.5, 2.5, 3.5};
    for (std::size_t i = 0; i < made->probes.size(); ++i)
        EXPECT_EQ(made->probes[i].value(), want[i]) << i;
    // Built once for the read and once to see that the rows stand still.
    const int during = made->defines;
    EXPECT_EQ(during, 2);
    // The hold ends with the group's read: a refresh builds again.
    made->refreshProperties();
    EXPECT_EQ(made->defines, during + 1);
}

TEST_F(SetupXmlPropertyGroups, TheExportBuildsEachGaugesTableOnceHoweverDeepItsGroups)
{
    gaugetest::SwatchGauge* made = nullptr;
    gaugetest::KindScope kind(7, [&made](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
        auto gauge = std::make_shared<gaugetest::SwatchGauge>(model, item, code);
        made = gauge.get();
        return std::shared_ptr<Gauge>(gauge);
    });
    GaugeModel& gauges = gaugesOf(*m_setup, 1);
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"build"));
        gauges.clear();
        const GaugeRect at{{4, 6}, {40, 30}};
        std::shared_ptr<Gauge> group = gauges.addGauge(GaugeGroup::TypeCode, at);
        for (int level = 1; level < 20; ++level)
            group = gauges.addGauge(GaugeGroup::TypeCode, at, *group->asGroup());
        gauges.addGauge(7, at, *group->asGroup());
    }
    ASSERT_TRUE(made);
    // A group's rows in the file are its own: the members' tables are not built for them.
    const int before = made->defines;
    const std::string file = exported(*m_setup);
    EXPECT_EQ(made->defines - before, 1);
    EXPECT_NE(file.find("type=\"TEXT\""), std::string::npos);
}

namespace {

enum class Shade
{
    Plain,
    Logic,
    Direct,
};

// One property of each kind of value a property group holds, each under its own name.
class Kinds : public kelm::GuardedObject
{
public:
    using Colour = kelm::ColourRgba<unsigned char>;

    short offset() const { return m_offset; }
    void setOffset(const short& v) { m_offset = v; }
    std::uint16_t count() const { return m_count; }
    void setCount(const std::uint16_t& v) { m_count = v; }
    std::uint8_t percent() const { return m_percent; }
    void setPercent(const std::uint8_t& v) { m_percent = v; }
    bool flag() const { return m_flag; }
    void setFlag(const bool& v) { m_flag = v; }
    Colour colour() const { return m_colour; }
    void setColour(const Colour& v) { m_colour = v; }
    double level() const { return m_level; }
    void setLevel(const double& v) { m_level = v; }
    Shade shade() const { return m_shade; }
    void setShade(const Shade& v) { m_shade = v; }
    kelm::String title() const { return m_title; }
    void setTitle(const kelm::String& v) { m_title = v; }

private:
    short m_offset = 5;
    std::uint16_t m_count = 6;
    std::uint8_t m_percent = 50;
    bool m_flag = false;
    Colour m_colour{1, 2, 3, 255};
    double m_level = 0.5;
    Shade m_shade = Shade::Direct;
    kelm::String m_title = L"old";
};

struct KindsSet
{
    explicit KindsSet(Kinds& owner)
    {
        set.addProperty(&owner, &Kinds::offset, &Kinds::setOffset, kelm::SignedIntPolicy<short>{},
                        described(L"gauge/offset", L"Offset"));
        set.addProperty(&owner, &Kinds::count, &Kinds::setCount, kelm::UnsignedIntPolicy<std::uint16_t>{},
                        described(L"gauge/count", L"Count"));
        kelm::BoundedIntPolicy<std::uint8_t> percent;
        percent.minimum = 1;
        percent.maximum = 100;
        set.addProperty(&owner, &Kinds::percent, &Kinds::setPercent, percent, described(L"gauge/percent", L"Percent"));
        set.addProperty(&owner, &Kinds::flag, &Kinds::setFlag, kelm::BoolPropertyPolicy{},
                        described(L"gauge/flag", L"Flag"));
        set.addProperty(&owner, &Kinds::colour, &Kinds::setColour, kelm::ColourPropertyPolicy{},
                        described(L"gauge/colour", L"Colour"));
        kelm::RealPropertyPolicy level;
        level.decimals = 2;
        set.addProperty(&owner, &Kinds::level, &Kinds::setLevel, level, described(L"gauge/level", L"Level"));
        kelm::EnumChoicePolicy<Shade> shades;
        shades.entries = {{kelm::String(L"Normal"), Shade::Plain}, {kelm::String(L"Logic"), Shade::Logic},
                          {kelm::String(L"Direct"), Shade::Direct}};
        set.addProperty(&owner, &Kinds::shade, &Kinds::setShade, shades, described(L"gauge/shade", L"Shade"));
        set.addProperty(&owner, &Kinds::title, &Kinds::setTitle, kelm::StringPropertyPolicy{},
                        described(L"gauge/title", L"Title"));
    }
    kelm::Properties set;
};

std::string valuesOf(const Kinds& kinds)
{
    const Kinds::Colour colour = kinds.colour();
    char level[32];
    const std::to_chars_result written = std::to_chars(level, level + sizeof level, kinds.level());
    return std::to_string(kinds.offset()) + " " + std::to_string(kinds.count()) + " " +
           std::to_string(kinds.percent()) + " " + (kinds.flag() ? "yes" : "no") + " " + std::to_string(colour.red) +
           "," + std::to_string(colour.green) + "," + std::to_string(colour.blue) + "," + std::to_string(colour.alpha) +
            " " + std::string(level, written.ptr) + " " +
           std::to_string(static_cast<int>(kinds.shade())) + " " + kinds.title().toUtf8();
}

} // namespace

// Each kind's texts in the file, valid ones, ones at and past the edges of the value, and ones
// of the wrong type: the values they give, and a refusal named with its property and line
// while the properties after it are still read.
TEST_F(SetupXmlPropertyGroups, EachKindOfValueReadsItsTextsAndRefusesTheWrongOnes)
{
    struct Case
    {
        const char* offset;
        const char* count;
        const char* percent;
        const char* flag;
        const char* colour;
        const char* level;
        const char* shade;
        const char* title;
        std::string values;
        std::vector<std::string> refused;
    } cases[] = {
        {"-12", "65535", "100", "1", "#80112233", "2.5", "Logic", "abc", "-12 65535 100 yes 17,34,51,128 2.5 1 abc", {}},
        {"32767", "0", "1", "0", "#aabbcc", "0.125", "Normal", "", "32767 0 1 no 170,187,204,255 0.13 0 ", {}},
        // Past the edges: numbers keep their low bits, bounds apply, decimals round.
        {"32768", "65536", "0", "0", "#AABBCC", "-0.005", "Direct", "a&amp;b", "-32768 0 1 no 170,187,204,255 -0.01 2 a&b",
         {}},
        {"-32769", "70000", "255", "1", "#123", "1e3", "Logic", "&lt;x&gt;", "32767 4464 100 yes 1,2,3,255 1000 1 <x>", {}},
        // Numbers in other forms (a decimal property takes "0x10" as its leading 0) and texts
        // with escapes or beyond ASCII.
        {"0x10", "0012", "&#53;0", "1", "#0a0b0czz", "&#49;.5", "Gr\xC3\xBCn", "Gr\xC3\xBC\xC3\x9F" "e",
         "0 12 50 yes 10,11,12,255 1.5 0 Gr\xC3\xBC\xC3\x9F" "e", {}},
        // The wrong type: refused numbers and flags name their property, texts no colour, real
        // or choice reads keep the value or give the choice's default.
        {"abc", "-", "x", "maybe", "red", "abc", "logic", "t", "5 6 50 no 1,2,3,255 0.5 0 t",
         {"offset", "count", "percent", "flag"}},
        {"1.5x", "", "", "", "", "", "", "", "1 0 1 no 1,2,3,255 0.5 0 ", {"flag"}},
    };
    for (const Case& c : cases) {
        Kinds kinds;
        KindsSet rows(kinds);
        const std::string file = std::string("<offset value=\"") + c.offset + "\"/>\n<count value=\"" + c.count +
                                 "\"/>\n<percent value=\"" + c.percent + "\"/>\n<flag value=\"" + c.flag +
                                 "\"/>\n<colour value=\"" + c.colour + "\"/>\n<level value=\"" + c.level +
                                 "\"/>\n<shade value=\"" + c.shade + "\"/>\n<title value=\"" + c.title + "\"/>";
        const SetupXmlReport report = loaded(rows.set, file);
        EXPECT_EQ(valuesOf(kinds), c.values) << file;
        std::vector<std::string> refused;
        for (const SetupXmlReportEntry& entry : report.entries()) {
            EXPECT_EQ(entry.level, SetupXmlReport::Error) << entry.text.toUtf8();
            const std::string text = entry.text.toUtf8();
            const std::size_t open = text.find('\'');
            refused.push_back(text.substr(open + 1, text.find('\'', open + 1) - open - 1));
            // The line of the property's element: the file's lines start after "<properties>".
            const std::size_t at = file.find("<" + refused.back() + " ");
            EXPECT_EQ(entry.line, 3 + std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at), '\n'))
                << text;
        }
        EXPECT_EQ(refused, c.refused) << file;
    }
}

// What the file holds for each kind's values, and that the file reads back to them.
TEST_F(SetupXmlPropertyGroups, EachKindOfValueIsWrittenAsItsTextAndReadsBack)
{
    struct Case
    {
        short offset;
        std::uint16_t count;
        std::uint8_t percent;
        bool flag;
        Kinds::Colour colour;
        double level;
        Shade shade;
        const wchar_t* title;
        const char* file;
    } cases[] = {
        {-12, 65535, 100, true, {0x11, 0x22, 0x33, 0x80}, 2.5, Shade::Logic, L"abc",
         "<offset value=\"-12\"/><count value=\"65535\"/><percent value=\"100\"/><flag value=\"1\"/>"
         "<colour value=\"#80112233\"/><level value=\"2.5\"/><shade value=\"Logic\"/><title value=\"abc\"/>"},
        {-32768, 0, 1, false, {0xAB, 0xCD, 0xEF, 255}, 0.1, Shade::Plain, L"",
         "<offset value=\"-32768\"/><count value=\"0\"/><percent value=\"1\"/><flag value=\"0\"/>"
         "<colour value=\"#ABCDEF\"/><level value=\"0.1\"/><shade value=\"Normal\"/><title value=\"\"/>"},
        {0, 7, 9, false, {0, 0, 0, 0}, -0.25, static_cast<Shade>(7), L"a&b<\"c\">",
         "<offset value=\"0\"/><count value=\"7\"/><percent value=\"9\"/><flag value=\"0\"/>"
         "<colour value=\"#00000000\"/><level value=\"-0.25\"/><shade value=\"\"/>"
         "<title value=\"a&amp;b&lt;&quot;c&quot;&gt;\"/>"},
        {1, 2, 3, true, {1, 2, 3, 255}, 12345.25, Shade::Direct, L"Gr\u00FC\u00DFe",
         "<offset value=\"1\"/><count value=\"2\"/><percent value=\"3\"/><flag value=\"1\"/>"
         "<colour value=\"#010203\"/><level value=\"12345.25\"/><shade value=\"Direct\"/>"
         "<title value=\"Gr\xC3\xBC\xC3\x9F" "e\"/>"},
    };
    for (const Case& c : cases) {
        Kinds kinds;
        kinds.setOffset(c.offset);
        kinds.setCount(c.count);
        kinds.setPercent(c.percent);
        kinds.setFlag(c.flag);
        kinds.setColour(c.colour);
        kinds.setLevel(c.level);
        kinds.setShade(c.shade);
        kinds.setTitle(c.title);
        KindsSet rows(kinds);
        std::string text = saved(rows.set);
        std::erase_if(text, [](char ch) { return ch == '\n' || ch == '\t'; });
        const std::size_t begin = text.find("<properties>") + std::string("<properties>").size();
        const std::string properties = text.substr(begin, text.find("</properties>") - begin);
        EXPECT_EQ(properties, c.file);

        Kinds back;
        KindsSet backRows(back);
        EXPECT_TRUE(loaded(backRows.set, properties).empty()) << properties;
        if (static_cast<int>(c.shade) > 2)
            kinds.setShade(Shade::Plain);
        EXPECT_EQ(valuesOf(back), valuesOf(kinds)) << properties;
    }
}
