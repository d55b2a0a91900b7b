// The definition document: its new values, copies, the active calibration and its removal,
// the fixed objects, regions and unsecured pages, names and blocks, and the loader hook.
#include "model/kelmcom_kyn.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/test_recordingcalibration.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using kelmcom::DataRef;
using kelmcom::EcuString;
using kelmcom::Kyn;
using kelmcom::NullCalibration;

namespace {

struct Counted : kelm::RefCountedGuardedObject
{
};

std::unique_ptr<EcuString> text(const wchar_t* name)
{
    auto item = std::make_unique<EcuString>();
    item->setName(name);
    return item;
}

} // namespace

TEST(KynDocument, NewDocumentValues)
{
    Kyn kyn;
    EXPECT_EQ(kyn.ecuName, L"        ");
    EXPECT_EQ(kyn.ecuVersion, L"     ");
    EXPECT_EQ(kyn.revision, 1);
    EXPECT_EQ(kyn.archiveVersion, 35);
    EXPECT_TRUE(kyn.dynamicNames);
    EXPECT_EQ(kyn.endianMode, 2);
    EXPECT_EQ(kyn.protocol.id(), kelmcom::ProtocolSettings::Kelm13bitId);
    EXPECT_EQ(kyn.protocol.maxWriteSize, 1);
    EXPECT_NE(kyn.unitSystem, nullptr);
    EXPECT_EQ(kyn.activeCalibration(), nullptr);

    const wchar_t* registerNames[] = {L"PCTL", L"PACK", L"STAT1", L"SCMD1", L"SCMD2", L""};
    for (int i = 0; i < Kyn::RegisterCount; ++i)
    {
        EXPECT_EQ(kyn.registers[i].name(), registerNames[i]) << i;
        EXPECT_EQ(kyn.registers[i].kind(), kelmcom::KindRegister);
        EXPECT_EQ(kyn.registers[i].document(), &kyn);
    }
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(kyn.securityCharAt(i), nullptr);
        EXPECT_EQ(kyn.securityCharAt(i)->name(), kelm::String::Format(L"Security%d", i));
        EXPECT_EQ(kyn.securityCharAt(i)->document(), &kyn);
    }
    EXPECT_EQ(kyn.securityCharAt(6), nullptr);
    EXPECT_EQ(kyn.securityCharAt(-1), nullptr);
    EXPECT_EQ(kyn.logBuffer.kind(), kelmcom::KindLogBuffer);
    EXPECT_EQ(kyn.fixedTexts[0].document(), &kyn);
}

TEST(KynDocument, ItemsByIndex)
{
    Kyn kyn;
    kyn.ecuStrings.append(text(L"a"));
    kyn.ecuStrings.append(text(L"b"));
    EXPECT_EQ(kyn.ecuStringAt(-1), nullptr);
    EXPECT_EQ(kyn.ecuStringAt(2), nullptr);
    ASSERT_NE(kyn.ecuStringAt(1), nullptr);
    EXPECT_EQ(kyn.ecuStringAt(1)->name(), L"b");
    EXPECT_EQ(kyn.ecuStringAt(1)->position(), 1);
    EXPECT_EQ(kyn.ecuStringAt(1)->document(), &kyn);
}

TEST(KynDocument, PadsNamesUnlessA2l)
{
    struct Case { bool a2l; const wchar_t* name; const wchar_t* want; } cases[] = {
        {false, L"ABCDEFGHIJK", L"ABCDEFGH"},
        {false, L"ABC", L"ABC     "},
        {true, L"ABCDEFGHIJK", L"ABCDEFGHIJK"},
    };
    for (const Case& c : cases)
    {
        Kyn kyn;
        kyn.a2lFlag = c.a2l;
        kyn.ecuName = c.name;
        kyn.padNames();
        EXPECT_EQ(kyn.ecuName, c.want) << c.name;
    }
}

TEST(KynDocument, UnsecuredPages)
{
    Kyn kyn;
    kyn.unsecuredPages = {DataRef{0x100, 256, 0}};
    EXPECT_TRUE(kyn.isUnsecured(0x1FF));
    EXPECT_TRUE(kyn.isUnsecured(0x100));
    EXPECT_FALSE(kyn.isUnsecured(0x200));
    EXPECT_FALSE(kyn.isUnsecured(0xFF));
    EXPECT_FALSE(kyn.isUnsecured(0xFFFFFFFF));
    kyn.unsecuredPages = {DataRef{0x100, 256, 1}};
    EXPECT_FALSE(kyn.isUnsecured(0x1FF));
    kyn.unsecuredPages = {DataRef{0x100, 0, 0}};
    EXPECT_FALSE(kyn.isUnsecured(0x100));
}

TEST(KynDocument, RegionsContainAddresses)
{
    Kyn kyn;
    auto first = std::make_unique<kelmcom::Region>();
    first->size = 0x1000;
    first->start = DataRef{0x1000, 1, 0};
    first->end = DataRef{0x1FFC, 4, 0};
    auto second = std::make_unique<kelmcom::Region>();
    second->size = 0x1800;
    second->start = DataRef{0x1800, 1, 0};
    second->end = DataRef{0x2FFF, 1, 0};
    kelmcom::KynItem* a = kyn.regions.append(std::move(first));
    kelmcom::KynItem* b = kyn.regions.append(std::move(second));
    EXPECT_EQ(kyn.regionFor(0x1FFF), a);
    EXPECT_EQ(kyn.regionFor(0x2000), b);
    EXPECT_EQ(kyn.regionFor(0x3000), nullptr);
    EXPECT_TRUE(kyn.anyRegionContains(0x1000));
    EXPECT_FALSE(kyn.anyRegionContains(0xFFF));
}

TEST(KynDocument, FindsBlocksExactly)
{
    Kyn kyn;
    kyn.blocks = {{L"Block", L"x"}, {L"block", L"y"}, {}};
    ASSERT_NE(kyn.findBlock(L"block"), nullptr);
    EXPECT_EQ((*kyn.findBlock(L"block"))[1], L"y");
    EXPECT_EQ(kyn.findBlock(L"BLOCK"), nullptr);
    EXPECT_EQ(kyn.findBlock(L"Bloc"), nullptr);
}

TEST(KynDocument, CopyIsIndependent)
{
    Kyn source;
    source.ecuStrings.append(text(L"text"));
    source.revision = 9;
    source.ecuName = L"ECU12345";
    NullCalibration calibration(&source);
    source.setActiveCalibration(&calibration);

    const Kyn copy(source);
    EXPECT_EQ(copy.activeCalibration(), nullptr);
    EXPECT_EQ(copy.revision, 1);
    EXPECT_EQ(copy.ecuName, L"ECU12345");
    ASSERT_NE(copy.ecuStringAt(0), nullptr);
    EXPECT_NE(copy.ecuStringAt(0), source.ecuStringAt(0));
    EXPECT_EQ(copy.ecuStringAt(0)->name(), L"text");
    EXPECT_EQ(copy.ecuStringAt(0)->document(), &copy);
    EXPECT_EQ(copy.registers[0].document(), &copy);
    EXPECT_EQ(copy.logBuffer.document(), &copy);
    EXPECT_EQ(const_cast<Kyn&>(copy).securityCharAt(3)->document(), &copy);
    source.setActiveCalibration(nullptr);
}

TEST(KynDocument, ForgetsADestroyedCalibration)
{
    Kyn kyn;
    std::vector<int> order;
    {
        NullCalibration calibration(&kyn);
        calibration.destroying.connect([&](kelmcom::ICalibration*) {
            order.push_back(kyn.activeCalibration() ? 1 : 0);
        });
        kyn.setActiveCalibration(&calibration);
        kyn.setActiveCalibration(&calibration);   // again: one connection stays
        EXPECT_EQ(kyn.activeCalibration(), &calibration);
    }
    EXPECT_EQ(kyn.activeCalibration(), nullptr);
    // Emitted once, while the document still held the calibration.
    EXPECT_EQ(order, std::vector<int>{1});

    // A document that goes first leaves nothing behind in the calibration's signal.
    NullCalibration outlives;
    {
        Kyn shortLived;
        shortLived.setActiveCalibration(&outlives);
    }
}

TEST(KynDocument, OpenForUsesTheLoaderHook)
{
    Kyn::setLoader(nullptr, nullptr);
    EXPECT_FALSE(Kyn::openFor(L"/any/file.kyn"));

    static kelm::String seenPath;
    int context = 0;
    Kyn::setLoader(
        [](const kelm::String& path, void* ctx) {
            seenPath = path;
            ++*static_cast<int*>(ctx);
            kelm::RefCountedGuardedPtr<Kyn> kyn(new Kyn);
            kyn->ecuName = L"LOADED  ";
            return kyn;
        },
        &context);
    const kelm::RefCountedGuardedPtr<Kyn> opened = Kyn::openFor(L"/defs/a.kyn");
    Kyn::setLoader(nullptr, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->ecuName, L"LOADED  ");
    EXPECT_EQ(seenPath, L"/defs/a.kyn");
    EXPECT_EQ(context, 1);
}

TEST(KynFixedObjects, TextsPadCutAndSwap)
{
    Kyn kyn;
    kelmcom::testing::RecordingCalibration calibration(&kyn);
    struct Case { std::uint32_t width; std::uint8_t order; std::uint16_t length; const wchar_t* text;
                  std::vector<std::uint8_t> want; } cases[] = {
        {1, 2, 4, L"AB", {'A', 'B', ' ', ' '}},
        {1, 2, 4, L"ABCDEF", {'A', 'B', 'C', 'D'}},
        {2, 2, 1, L"A", {0x00, 0x41}},
        {2, 1, 2, L"A", {0x41, 0x00, 0x20, 0x00}},
    };
    for (const Case& c : cases)
    {
        EcuString item;
        item.setDocument(&kyn);
        item.setRef(DataRef{0x40, c.width, 0});
        item.setByteOrder(c.order);
        item.setLength(c.length);
        calibration.bytes.clear();
        calibration.states[0x40] = 5;
        ASSERT_TRUE(item.writeText(&calibration, c.text, {})) << c.text;
        EXPECT_EQ(calibration.at(0x40, c.width * c.length), c.want) << c.text;
        EXPECT_EQ(calibration.states[0x40], 5) << "state kept";
        std::uint8_t state = 0;
        const kelm::String back = item.readText(&calibration, &state);
        EXPECT_EQ(state, 5);
        EXPECT_TRUE(kelm::String(c.text).StartsWith(back.Strip(wxString::trailing))) << back;
    }

    EcuString empty;
    empty.setRef(DataRef{0x40, 1, 0});
    const int writes = calibration.writes;
    EXPECT_FALSE(empty.writeText(&calibration, L"AB", {}));
    EXPECT_TRUE(empty.readText(&calibration, nullptr).empty());
    EXPECT_EQ(calibration.writes, writes);
    EcuString unaddressed;
    unaddressed.setLength(2);
    EXPECT_FALSE(unaddressed.writeText(&calibration, L"AB", {}));
}

TEST(KynFixedObjects, SecurityRecord)
{
    Kyn kyn;
    {
        kelmcom::KynArchive writer;
        kyn.security.serializeKyn(writer);
        EXPECT_EQ(writer.finish(), (std::vector<std::uint8_t>{0}));
    }
    kyn.security.setEnabled(true);
    for (int i = 0; i < 6; ++i)
        kyn.securityCharAt(i)->setRef(DataRef{0x10u + i, 1, 0});
    kelmcom::KynArchive writer;
    kyn.security.serializeKyn(writer);
    const std::vector<std::uint8_t> bytes = writer.finish();
    EXPECT_EQ(bytes.size(), 1u + 6 * 10);

    Kyn other;
    kelmcom::KynArchive reader(bytes);
    other.security.serializeKyn(reader);
    EXPECT_TRUE(other.security.enabled());
    EXPECT_EQ(other.securityCharAt(5)->ref(), (DataRef{0x15, 1, 0}));
}

TEST(KynFixedObjects, TextsAreCutOnlyAtWholeCharacters)
{
    // A cut never leaves half a character in ECU memory: the rest is padded with spaces.
    Kyn kyn;
    kelmcom::testing::RecordingCalibration calibration(&kyn);
    struct Case { std::uint32_t width; std::uint16_t length; const wchar_t* text; std::vector<std::uint8_t> want;
                  const wchar_t* back; } cases[] = {
        {1, 3, L"\u00c4\u00c4", {0xC3, 0x84, ' '}, L"\u00c4 "},
        {1, 4, L"\u00c4\u00c4", {0xC3, 0x84, 0xC3, 0x84}, L"\u00c4\u00c4"},
        {1, 2, L"A\u20ac", {'A', ' '}, L"A "},
        {2, 1, L"\U0001F600", {0x20, 0x00}, L" "},
        {2, 2, L"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
        {2, 2, L"A\U0001F600", {0x41, 0x00, 0x20, 0x00}, L"A "},
    };
    for (const Case& c : cases)
    {
        EcuString item;
        item.setDocument(&kyn);
        item.setRef(DataRef{0x80, c.width, 0});
        item.setByteOrder(1);
        item.setLength(c.length);
        calibration.bytes.clear();
        ASSERT_TRUE(item.writeText(&calibration, c.text, {})) << c.text;
        EXPECT_EQ(calibration.at(0x80, c.width * c.length), c.want) << c.text;
        EXPECT_EQ(item.readText(&calibration, nullptr), kelm::String(c.back)) << c.text;
    }
}

TEST(KynFixedObjects, SecurityRecordAtAnOlderVersionKeepsTheReferences)
{
    Kyn kyn;
    kyn.security.setEnabled(true);
    kyn.securityCharAt(0)->setRef(DataRef{0x10, 1, 4});
    kelmcom::KynArchive writer;
    writer.setVersion(30);
    kyn.security.serializeKyn(writer);
    EXPECT_EQ(writer.data().size(), 1u + 6 * 8);
    EXPECT_EQ(kyn.securityCharAt(0)->ref(), (DataRef{0x10, 1, 4}));
}

TEST(KynFixedObjects, DependenciesPastTheOptionAreNull)
{
    // Texts, the log buffer and security characters have one dependency, the dynamic-name
    // option; asking past it gives null, where other items throw.
    Kyn kyn;
    const kelmcom::MetaObject* const optionZero = kyn.options.append(text(L"Mode"));

    kyn.logBuffer.setDynamicNameOption(0);
    kyn.securityCharAt(2)->setDynamicNameOption(0);
    kyn.fixedTexts[0].setDynamicNameOption(0);
    const kelmcom::MetaObject* objects[] = {&kyn.logBuffer, kyn.securityCharAt(2), &kyn.fixedTexts[0]};
    for (const kelmcom::MetaObject* object : objects)
    {
        EXPECT_EQ(object->dependencyCount(), 1);
        EXPECT_EQ(object->getDependency(0), optionZero);
        EXPECT_EQ(object->getDependency(-1), nullptr);
        EXPECT_NO_THROW(EXPECT_EQ(object->getDependency(1), nullptr));
        EXPECT_NO_THROW(EXPECT_EQ(object->getDependency(100), nullptr));
    }
    kelmcom::Region region;
    EXPECT_THROW(region.getDependency(1), std::out_of_range);
}
