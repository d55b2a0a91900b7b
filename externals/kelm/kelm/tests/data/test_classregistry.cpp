#include "data/kelm_classregistry.h"

#include "core/kelm_rcobject.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::RCPtr;
using kelm::String;

namespace registry_test {

// A member as a named child element, or as the bare value where there is no structure.
template <class T>
void transfer(Archive& archive, const wchar_t* name, T& value)
{
    if (archive.hasStructure())
        archive.serializeChild(name, value);
    else
        archive.serialize(value);
}

// A small polymorphic family that counts its live objects.
class Shape : public kelm::RCObject
{
public:
    Shape() { ++live; }
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    ~Shape() override { --live; }
    virtual void serialize(Archive& archive) = 0;

    static inline int live = 0;
};

class Circle : public Shape
{
public:
    explicit Circle(std::uint32_t tag = 0) : tag(tag) {}
    void serialize(Archive& archive) override { transfer(archive, L"radius", radius); }

    std::uint32_t tag;
    double radius = 0;
};

class Square : public Shape
{
public:
    void serialize(Archive& archive) override { transfer(archive, L"side", side); }

    std::int32_t side = 0;
};

// Never registered.
class Triangle : public Shape
{
public:
    void serialize(Archive& /*archive*/) override {}
};

// Reading it fails half-way, as a corrupt file would make it.
class Broken : public Shape
{
public:
    void serialize(Archive& archive) override
    {
        std::int32_t value = 0;
        archive.serializeChild(L"value", value);
        if (archive.isLoading())
            throw kelm::ArchiveException(L"bad shape");
    }
};

using Registry = kelm::ClassRegistry<Shape>;

RCPtr<Shape> newCircle(std::uint32_t tag)
{
    return kelm::makeRC<Circle>(tag);
}

RCPtr<Shape> newSquare(std::uint32_t /*tag*/)
{
    return kelm::makeRC<Square>();
}

RCPtr<Shape> newBroken(std::uint32_t /*tag*/)
{
    return kelm::makeRC<Broken>();
}

Registry shapes()
{
    Registry registry;
    registry.add<Circle>(L"Circle", &newCircle);
    registry.add<Square>(L"Square", &newSquare);
    registry.add<Broken>(L"Broken", &newBroken);
    return registry;
}

String written(RCPtr<Shape> shape)
{
    const Registry registry = shapes();
    ArchiveXml archive(Archive::Save);
    archive.beginElement(L"shape");
    kelm::serializeRegisteredObject(archive, shape, registry);
    archive.endElement();
    String text;
    archive.toString(text, false);
    return text;
}

RCPtr<Shape> read(const String& element, std::uint32_t argument = 0)
{
    const Registry registry = shapes();
    ArchiveXml archive(Archive::Load);
    archive.parse(element);
    RCPtr<Shape> shape = kelm::makeRC<Square>();   // reading replaces whatever was there
    archive.beginElement(L"shape");
    kelm::serializeRegisteredObject(archive, shape, registry, argument);
    archive.endElement();
    return shape;
}

constexpr const wchar_t* Declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

} // namespace registry_test

using namespace registry_test;

TEST(ClassRegistry, NamesByDynamicTypeAndCreatesByNamePassingTheArgument)
{
    const Registry registry = shapes();
    const Circle circle;
    const Shape& asBase = circle;
    EXPECT_EQ(registry.nameOf(asBase), L"Circle");
    EXPECT_EQ(registry.nameOf(Triangle()), L"");

    const RCPtr<Shape> created = registry.create(L"Circle", 42);
    ASSERT_NE(dynamic_cast<Circle*>(created.get()), nullptr);
    EXPECT_EQ(static_cast<Circle&>(*created).tag, 42u);
    EXPECT_EQ(created->refCount(), 1);
    EXPECT_FALSE(registry.create(L"Triangle", 0));
    EXPECT_FALSE(registry.create(L"circle", 0)) << "names are exact";
}

// Registering a type again replaces its name and the creator under that name; a name the
// type had before still creates, so older texts still read.
TEST(ClassRegistry, RegisteringAgainReplacesNameAndCreator)
{
    Registry registry;
    registry.add<Circle>(L"Circle", &newSquare);
    registry.add<Circle>(L"Circle", &newCircle);
    EXPECT_EQ(registry.typeCount(), 1u);
    EXPECT_EQ(registry.nameCount(), 1u);
    EXPECT_NE(dynamic_cast<Circle*>(registry.create(L"Circle", 0).get()), nullptr);

    registry.add<Circle>(L"Round", &newCircle);
    EXPECT_EQ(registry.nameOf(Circle()), L"Round");
    EXPECT_EQ(registry.typeCount(), 1u);
    EXPECT_TRUE(registry.contains(L"Circle"));
    EXPECT_TRUE(registry.contains(L"Round"));
}

// A family registered to match without case finds every spelling of a name, writes the name
// as registered, and a name registered again in another spelling replaces the creator.
TEST(ClassRegistry, CaseFreeFamiliesFindEverySpellingAndWriteTheRegisteredName)
{
    kelm::ClassRegistry<Shape, RCPtr<Shape>, kelm::ClassNameMatch::ignoreCase> registry;
    registry.add<Circle>(L"DockedWindow", &newCircle);
    registry.add<Square>(L"Square", &newSquare);
    struct Case
    {
        const wchar_t* name;
        bool circle;
        bool square;
    } cases[] = {
        {L"DockedWindow", true, false}, {L"dockedwindow", true, false}, {L"DOCKEDWINDOW", true, false},
        {L"dOcKeDwInDoW", true, false}, {L"SQUARE", false, true},       {L"Docked Window", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        const RCPtr<Shape> made = registry.create(c.name, 7);
        EXPECT_EQ(dynamic_cast<Circle*>(made.get()) != nullptr, c.circle) << c.name;
        EXPECT_EQ(dynamic_cast<Square*>(made.get()) != nullptr, c.square) << c.name;
        EXPECT_EQ(registry.contains(c.name), c.circle || c.square) << c.name;
    }
    EXPECT_EQ(registry.nameOf(Circle()), L"DockedWindow");

    registry.add<Circle>(L"SQUARE", &newCircle);
    EXPECT_EQ(registry.nameCount(), 2u) << "one creator per name whatever its case";
    EXPECT_NE(dynamic_cast<Circle*>(registry.create(L"square", 0).get()), nullptr);
    EXPECT_EQ(registry.nameOf(Circle()), L"SQUARE");
}

TEST(ClassRegistry, EachFamilyHasOneProcessWideRegistry)
{
    EXPECT_EQ(&Registry::instance(), &Registry::instance());
    EXPECT_NE(static_cast<void*>(&Registry::instance()),
              static_cast<void*>(&kelm::ClassRegistry<Shape, RCPtr<const Shape>>::instance()));
}

TEST(RegisteredObjectEntry, WritesClassNameThenContentAndReadsItBack)
{
    auto circle = kelm::makeRC<Circle>();
    circle->radius = 2.5;
    const String text = written(circle);
    EXPECT_EQ(text, String(Declaration) + L"<shape class=\"Circle\"><radius>2.5</radius></shape>");

    const RCPtr<Shape> back = read(text, 7);
    const auto* readCircle = dynamic_cast<const Circle*>(back.get());
    ASSERT_NE(readCircle, nullptr);
    EXPECT_EQ(readCircle->radius, 2.5);
    EXPECT_EQ(readCircle->tag, 7u);
    EXPECT_EQ(back->refCount(), 1);
}

TEST(RegisteredObjectEntry, NullWritesNothingAndUnknownNamesReadAsNull)
{
    EXPECT_EQ(written(nullptr), String(Declaration) + L"<shape/>");
    const int before = Shape::live;
    for (const wchar_t* element : {L"<shape />", L"<shape class=\"Triangle\"><side>3</side></shape>",
                                   L"<shape class=\"\" />", L"<other />"}) {
        EXPECT_FALSE(read(element)) << String(element).toUtf8();
        EXPECT_EQ(Shape::live, before) << String(element).toUtf8();
    }
}

TEST(RegisteredObjectEntry, UnregisteredTypeThrowsWithItsDemangledName)
{
    RCPtr<Shape> triangle = kelm::makeRC<Triangle>();
    const Registry registry = shapes();
    ArchiveXml archive(Archive::Save);
    archive.beginElement(L"shape");
    EXPECT_THROW(kelm::serializeRegisteredObject(archive, triangle, registry), kelm::ArchiveException);
    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::serializeRegisteredObject(archive, triangle, registry); }),
              L"Unrecognized type when writing, 'registry_test::Triangle'");
    archive.endElement();
    String text;
    archive.toString(text, false);
    EXPECT_EQ(text.find(L"class"), String::npos) << "nothing written before the refusal";
}

TEST(RegisteredObjectEntry, AReaderThatThrowsLeavesNoLiveObject)
{
    const int before = Shape::live;
    const Registry registry = shapes();
    ArchiveXml archive(Archive::Load);
    archive.parse(L"<shape class=\"Broken\"><value>1</value></shape>");
    RCPtr<Shape> shape = kelm::makeRC<Circle>();
    archive.beginElement(L"shape");
    EXPECT_THROW(kelm::serializeRegisteredObject(archive, shape, registry), kelm::ArchiveException);
    archive.endElement();
    EXPECT_FALSE(shape);
    EXPECT_EQ(Shape::live, before) << "the old object is released and the half-read one deleted";
}

// Without structure the name travels in the byte stream before the object, and null as the
// empty name, so what follows an entry still reads in step.
TEST(RegisteredObjectEntry, BinaryArchiveKeepsEntriesInStep)
{
    const Registry registry = shapes();
    auto circle = kelm::makeRC<Circle>();
    circle->radius = 1.25;
    std::ostringstream out;
    {
        Archive archive(out, Archive::Save | 8);
        std::vector<RCPtr<Shape>> shapes = {circle, nullptr, kelm::makeRC<Square>()};
        static_cast<Square&>(*shapes[2]).side = -4;
        for (RCPtr<Shape>& shape : shapes)
            kelm::serializeRegisteredObject(archive, shape, registry);
        std::int32_t end = 99;
        archive.serialize(end);
    }
    std::istringstream in(out.str());
    Archive archive(in, Archive::Load | 8);
    std::vector<RCPtr<Shape>> back(3);
    for (RCPtr<Shape>& shape : back)
        kelm::serializeRegisteredObject(archive, shape, registry);
    std::int32_t end = 0;
    archive.serialize(end);
    ASSERT_NE(dynamic_cast<Circle*>(back[0].get()), nullptr);
    EXPECT_EQ(static_cast<Circle&>(*back[0]).radius, 1.25);
    EXPECT_FALSE(back[1]);
    ASSERT_NE(dynamic_cast<Square*>(back[2].get()), nullptr);
    EXPECT_EQ(static_cast<Square&>(*back[2]).side, -4);
    EXPECT_EQ(end, 99);
}

namespace registry_test {

// A family of its own so that registering into its process-wide registry touches no other
// test.
class Node : public kelm::RCObject
{
public:
    virtual void serialize(Archive& archive) = 0;
};

template <class T>
class Leaf : public Node
{
public:
    void serialize(Archive& archive) override { archive.serializeChild(L"value", value); }

    T value{};
};

RCPtr<Node> newIntLeaf(std::uint32_t /*argument*/)
{
    return kelm::makeRC<Leaf<int>>();
}

} // namespace registry_test

// The entry without a registry argument uses the family's process-wide one; an unregistered
// type is named as the platform spells it, template arguments included.
TEST(RegisteredObjectEntry, TheProcessWideRegistryServesTheShortForm)
{
    kelm::ClassRegistry<Node>::instance().add<Leaf<int>>(L"IntLeaf", &newIntLeaf);
    auto leaf = kelm::makeRC<Leaf<int>>();
    leaf->value = -3;
    RCPtr<Node> written = leaf;
    ArchiveXml writer(Archive::Save);
    writer.beginElement(L"node");
    kelm::serializeRegisteredObject(writer, written);
    writer.endElement();
    String text;
    writer.toString(text, false);
    EXPECT_EQ(text, String(Declaration) + L"<node class=\"IntLeaf\"><value>-3</value></node>");

    ArchiveXml reader(Archive::Load);
    reader.parse(text);
    RCPtr<Node> back;
    reader.beginElement(L"node");
    kelm::serializeRegisteredObject(reader, back);
    reader.endElement();
    const auto* readLeaf = dynamic_cast<const Leaf<int>*>(back.get());
    ASSERT_NE(readLeaf, nullptr);
    EXPECT_EQ(readLeaf->value, -3);

    RCPtr<Node> unregistered = kelm::makeRC<Leaf<double>>();
    ArchiveXml refusing(Archive::Save);
    refusing.beginElement(L"node");
    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::serializeRegisteredObject(refusing, unregistered); }),
              L"Unrecognized type when writing, 'registry_test::Leaf<double>'");
    refusing.endElement();
}
