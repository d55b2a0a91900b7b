/*
 * Reads short EDX texts and checks the object tree they produce, after first pinning down what an
 * extension holds before anything is read. The reading tests build a fresh EdxDocument, call
 * read() and then walk from the extension through its lists, such as connectors, sections and
 * pins. The result of read() is asserted before the tree is touched, since a failed read need not
 * leave the expected entries, and messages() then explains the failure. Keys without quotes and
 * single objects in place of lists appear throughout, so the tests depend on the reader accepting
 * both.
 */
#include "edx/kelmcom_edxextension.h"

#include "edx/test_edxdocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelmcom;
using namespace kelmcom::testing;

TEST(EdxModel, ANewExtensionHasItsDefaults)
{
    EdxDocument doc;
    const EcuDefExtension& x = *doc.extension;
    EXPECT_EQ(x.definition.get(), doc.document.get());
    EXPECT_EQ(x.defaultPinSize.width, 1.0);
    EXPECT_EQ(x.defaultPinSize.height, 1.0);
    EXPECT_EQ(x.defaultPinShape, edx::ShapeCircle);
    EXPECT_TRUE(x.connectors.empty());
    EXPECT_TRUE(x.allFunctions.empty());
    EXPECT_TRUE(x.reporter.ok());
    // The extension must be held by the shared_ptr that create() returned; shared_from_this() has
    // to share that ownership and not start a second one.
    EXPECT_EQ(doc.extension->shared_from_this(), doc.extension);

    // These parts are built on their own, without a document, so the values come from their member
    // defaults and not from the reader.
    const EcuDefExtension::Pin pin;
    EXPECT_EQ(pin.dir, edx::DirUndetermined);
    EXPECT_FALSE(pin.a2d.present);
    const EcuDefExtension::DiagramItem item;
    EXPECT_EQ(item.shape, edx::ShapeRect);
    EXPECT_EQ(item.strokeWidth, 1.0);
    EXPECT_TRUE(EcuDefExtension::Timer{}.valid);
    EXPECT_TRUE(EcuDefExtension::Switch{}.valid);
    EXPECT_EQ(EcuDefExtension::Extend{}.kind, EcuDefExtension::Extend::KindNone);
}

TEST(EdxModel, APinsDirectionFollowsItsNumbersWhenNotGiven)
{
    struct Case
    {
        const char* keys;
        std::int32_t dir;
    };
    // A2D input 0 is a real input, while 0 for a switch or an output pin means none: "out_pin": 0
    // with "a2d": 2 stays an input. A negative or null A2D number counts as not given. A written
    // "dir" wins over the numbers, so "out_pin": 2 with "i" is an input, and its letters may be in
    // either case.
    const Case cases[] = {
        {R"("a2d": 0)", edx::DirInput},
        {R"("swt": 0)", edx::DirUndetermined},
        {R"("swt": 1)", edx::DirInput},
        {R"("swt2": 4)", edx::DirInput},
        {R"("a2d": -1)", edx::DirUndetermined},
        {R"("pwm": 3, "a2d": 1)", edx::DirOutput},   // the output test comes first
        {R"("a2d": 1, "pwm": 3)", edx::DirOutput},
        {R"("out_pin": 0, "a2d": 2)", edx::DirInput},
        {R"("out_pin": 2, "dir": "i")", edx::DirInput},
        {R"("dir": "Io")", edx::DirInputOutput},
        {R"("a2d": null)", edx::DirUndetermined},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        // Each case's keys are spliced into the one pin's object, right after its id. The closing
        // braces must match those opened in the first part.
        ASSERT_TRUE(doc.read(std::string(R"({connectors: {id: "C", sections: {id: "S", pins: {id: "P", )") + c.keys +
                             "}}}}"))
            << doc.messages();
        const auto& pins = doc.extension->connectors.at(0)->sections.at(0)->pins;
        ASSERT_EQ(pins.size(), 1U);
        EXPECT_EQ(pins[0]->dir, c.dir) << c.keys;
    }
}

TEST(EdxModel, ExtendKindsComeFromTheKeyNamingTheObject)
{
    // Entries keep the order of the text, so each index below belongs to one line of it. A
    // description may be a plain string, which leaves append false, or an object that sets append
    // itself.
    EdxDocument doc;
    ASSERT_TRUE(doc.read(R"({extend: [
        {virtual: "X", description: "made up"},
        {option: "A", description: {text: "more", append: 1}},
        {channeltable: "PT"},
        {name: "N"}
    ]})"))
        << doc.messages();
    const auto& extends = doc.extension->extends;
    ASSERT_EQ(extends.size(), 4U);
    EXPECT_EQ(extends[0]->kind, EcuDefExtension::Extend::KindVirtual);
    EXPECT_EQ(extends[0]->name, kelm::String(L"X"));
    ASSERT_TRUE(extends[0]->description);
    EXPECT_EQ(extends[0]->description->text, kelm::String(L"made up"));
    EXPECT_FALSE(extends[0]->description->append);
    EXPECT_EQ(extends[1]->kind, 7);
    EXPECT_TRUE(extends[1]->description->append);
    EXPECT_EQ(extends[2]->kind, 15);
    EXPECT_EQ(extends[3]->kind, EcuDefExtension::Extend::KindNone);
    // An entry without a description holds a null pointer, not an empty text, so code must test it
    // before reading.
    EXPECT_FALSE(extends[3]->description);
}

TEST(EdxModel, ValueFormsOfFields)
{
    // One text covers many spellings at once: short and long size keys, lists with surplus
    // entries, numbers in quotes and lone values where a list is expected. Surplus parts such as
    // the third "pos" entry or "z" do not make the read fail.
    EdxDocument doc;
    ASSERT_TRUE(doc.read(R"({
        default_pin: {size: {w: 2, height: 3}, shape: "ROUND_RECT"},
        connectors: {id: "C", part: 42, pos: [1.5, 2, "ignored"], size: {width: 4, h: 5},
            sections: {id: "S", pin_offset: {x: 7, y: 8, z: 9}, diagram: [{shape: "bogus", fill: 2}, {fill: "yes"}],
                pins: {id: "P", shape: "circle", wire: {colour: ["#102030", "#80FF0000", "red"], widths: 3, pattern: "d"}}}},
        timers: [{id: 2.9, tc_alias: "-4", valid: 0, channels: ["RPM", "Load"]}],
        a2ds: {id: 1, pullup: "4.7e3"},
        pwms: {id: 1, out_pin: 5},
        system_constants: {id: "k", value: 12.50},
        ecu_family: ["F1", "F2", "F1"],
        a2d_options: "Analog $N", a2d_options_exclude: ["Analog 9"]
    })")) << doc.messages();
    const EcuDefExtension& x = *doc.extension;
    EXPECT_EQ(x.defaultPinSize.width, 2.0);
    EXPECT_EQ(x.defaultPinSize.height, 3.0);
    EXPECT_EQ(x.defaultPinShape, edx::ShapeRoundRect);
    const auto& connector = *x.connectors.at(0);
    EXPECT_EQ(connector.part, "42");
    EXPECT_EQ(connector.pos.x, 1.5);
    EXPECT_EQ(connector.pos.y, 2.0);
    EXPECT_EQ(connector.size.height, 5.0);
    const auto& section = *connector.sections.at(0);
    EXPECT_EQ(section.pinOffset.y, 8.0);
    ASSERT_EQ(section.diagram.size(), 2U);
    EXPECT_EQ(section.diagram[0]->shape, edx::ShapeRect);   // an unknown word leaves it
    // Any nonzero number gives true, here 2, but the word "yes" does not and leaves fill false.
    EXPECT_TRUE(section.diagram[0]->fill);
    EXPECT_FALSE(section.diagram[1]->fill);
    // The links upward are weak and have to be locked, so a child does not keep its parent alive;
    // the extension must outlive any use of them.
    EXPECT_EQ(section.parent.lock().get(), &connector);
    const auto& pin = *section.pins.at(0);
    EXPECT_EQ(pin.parent.lock().get(), &section);
    EXPECT_EQ(pin.shape, edx::ShapeCircle);
    // Colours are stored with alpha in the top byte and red in the lowest, the reverse of the
    // written order: #102030 becomes 0xFF302010, with full alpha added. Eight digits begin with
    // alpha, so #80FF0000 becomes 0x800000FF. A colour name is not understood and ends as opaque
    // black, still taking its place in the list.
    EXPECT_EQ(pin.wire.colours, (std::vector<std::uint32_t>{0xFF302010U, 0x800000FFU, 0xFF000000U}));
    EXPECT_EQ(pin.wire.widths, std::vector<std::int32_t>{3});
    EXPECT_EQ(pin.wire.pattern, edx::WireDiagonal);
    const auto& timer = *x.timers.at(0);
    // Fractions are cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(timer.id, 2);
    EXPECT_EQ(timer.tcAlias, -4);
    EXPECT_FALSE(timer.valid);
    EXPECT_EQ(timer.channels, (std::vector<std::string>{"RPM", "Load"}));
    EXPECT_EQ(x.a2ds.at(0)->pullup, 4700.0);
    EXPECT_TRUE(x.pwms.at(0)->outPin.is(5));
    EXPECT_EQ(x.systemConstants.at(0)->value, "12.50");   // a number keeps its written form
    // Families form a set, so the repeated "F1" is kept once.
    EXPECT_EQ(x.ecuFamilies, (std::set<std::string>{"F1", "F2"}));
    EXPECT_EQ(x.a2dOptions.include, std::vector<kelm::String>{kelm::String(L"Analog $N")});
    EXPECT_EQ(x.a2dOptions.exclude, std::vector<kelm::String>{kelm::String(L"Analog 9")});
}
