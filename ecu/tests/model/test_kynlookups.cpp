// Kyn look-ups: parameters by reference and communication code, the region of an address, the
// calibration test and the version texts.
#include "model/kelmcom_kyn.h"

#include "comms/kelmcom_ecucomcode.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_category.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_profile.h"
#include "model/kelmcom_region.h"

#include "model/test_plainobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using kelmcom::DataRef;
using kelmcom::EcuComCode;
using kelmcom::EcuObject;
using kelmcom::Kyn;

namespace {

kelm::RefCountedGuardedPtr<Kyn> newDocument()
{
    return kelm::RefCountedGuardedPtr<Kyn>(new Kyn);
}

EcuObject* addParameter(Kyn& document, DataRef ref)
{
    auto object = std::make_unique<kelmcom::testing::PlainObject>();
    object->setRef(ref);
    return static_cast<EcuObject*>(document.parameters.append(std::move(object)));
}

void addRegion(Kyn& document, std::uint32_t start, std::uint32_t size, std::uint8_t kind)
{
    auto region = std::make_unique<kelmcom::Region>();
    region->start = DataRef{start, 1, 0};
    region->end = DataRef{start + size - 1, 1, 0};
    region->size = size;
    region->regionKind = kind;
    document.regions.append(std::move(region));
}

} // namespace

TEST(KynLookups, ParametersByReferenceAndCode)
{
    auto document = newDocument();
    addParameter(*document, DataRef{0x100, 1, 0});
    EcuObject* wide = addParameter(*document, DataRef{0x100, 2, 0});
    EcuObject* extended = addParameter(*document, DataRef{0x100, 2, 3});

    EXPECT_EQ(document->parameterByDataRef(DataRef{0x100, 2, 0}), wide);
    EXPECT_EQ(document->parameterByDataRef(DataRef{0x100, 2, 3}), extended);
    EXPECT_EQ(document->parameterByDataRef(DataRef{0x100, 4, 0}), nullptr);

    EcuComCode twoBytes(0x100, 0);
    twoBytes.setByteSize(2);
    EXPECT_EQ(document->parameterByComCode(twoBytes), wide);
    EXPECT_EQ(document->parameterByComCode(EcuComCode(0x100, 0)), nullptr);
}

TEST(KynLookups, RegionsAndTheCalibrationData)
{
    auto document = newDocument();
    addRegion(*document, 0x1000, 0x100, 0);
    addRegion(*document, 0x2000, 0x100, 8);
    addRegion(*document, 0x2000, 0x200, 0);

    struct Case
    {
        std::uint32_t address;
        int region;
        bool outside;
    } cases[] = {
        {0x1000, 0, false}, {0x10FF, 0, false}, {0x1100, -1, true},
        {0x2080, 1, true},  {0x2180, 2, false}, {0x0FFF, -1, true},
    };
    for (const auto& c : cases) {
        const DataRef ref{c.address, 1, 0};
        EXPECT_EQ(document->regionIndexOf(ref), c.region) << std::hex << c.address;
        EXPECT_EQ(document->isOutsideCalibration(ref), c.outside) << std::hex << c.address;
    }
}

TEST(KynLookups, VersionSuffix)
{
    auto document = newDocument();
    EXPECT_TRUE(document->versionText().isEmpty());
    EXPECT_TRUE(document->versionSuffix().isEmpty());

    auto versioned = newDocument();
    versioned->identity.setMember("Version", "2.1");
    EXPECT_EQ(versioned->versionText(), std::wstring(L"2.1"));
    EXPECT_EQ(versioned->versionSuffix(), std::wstring(L".2.1"));
}

TEST(KynLookups, TypedAccessorsGiveNullForOtherKinds)
{
    auto document = newDocument();
    auto* parameter = static_cast<kelmcom::Parameter*>(document->parameters.append(std::make_unique<kelmcom::Parameter>()));
    addParameter(*document, DataRef{0x10, 1, 0});
    auto* option = static_cast<kelmcom::Option*>(document->options.append(std::make_unique<kelmcom::Option>()));
    auto* names = static_cast<kelmcom::Enumeration*>(document->enumerations.append(std::make_unique<kelmcom::Enumeration>()));

    EXPECT_EQ(document->parameterAt(0), parameter);
    EXPECT_EQ(document->parameterAt(1), nullptr);   // an ECU object, but no parameter
    EXPECT_EQ(document->parameterAt(-1), nullptr);
    EXPECT_EQ(document->optionAt(0), option);
    EXPECT_EQ(document->optionAt(1), nullptr);
    EXPECT_EQ(document->enumerationAt(0), names);
}

TEST(KynLookups, ParameterLinkedItemsInListOrder)
{
    auto document = newDocument();
    auto linked = [](auto object) {
        object->parameterLinked = true;
        return object;
    };
    auto* option = document->options.append(linked(std::make_unique<kelmcom::Option>()));
    document->parameters.append(std::make_unique<kelmcom::Parameter>());
    auto* parameter = document->parameters.append(linked(std::make_unique<kelmcom::Parameter>()));
    const std::vector<kelmcom::KynItem*> want{parameter, option};
    EXPECT_EQ(document->parameterLinkedItems(), want);
}

TEST(KynLookups, FindItemByKind)
{
    auto document = newDocument();
    struct Case
    {
        int kind;
        kelmcom::KynItemList& list;
        std::unique_ptr<kelmcom::KynItem> item;
    };
    Case cases[] = {
        {kelmcom::KindOption, document->options, std::make_unique<kelmcom::Option>()},
        {kelmcom::KindParameter, document->parameters, std::make_unique<kelmcom::Parameter>()},
        {kelmcom::KindEnumeration, document->enumerations, std::make_unique<kelmcom::Enumeration>()},
        {kelmcom::KindParameterTable, document->parameterTables, std::make_unique<kelmcom::ParameterTable>()},
        {kelmcom::KindProfile, document->profiles, std::make_unique<kelmcom::Profile>()},
        {kelmcom::KindCategory, document->categories, std::make_unique<kelmcom::Category>()},
    };
    std::vector<kelmcom::KynItem*> listed;
    for (auto& c : cases) {
        c.item->setName(kelm::String(L"Item ") + kelm::String::number(c.kind));
        listed.push_back(c.list.append(std::move(c.item)));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int kind = cases[i].kind;
        const kelm::String name = kelm::String(L"item ") + kelm::String::number(kind);
        EXPECT_EQ(document->findItem(kind, name), listed[i]) << kind;
        EXPECT_EQ(listed[i]->kind(), kind);
        EXPECT_EQ(document->findItem(kind, name, {true, true}), nullptr) << kind;
        // Each kind searches only its own list.
        const int other = cases[(i + 1) % std::size(cases)].kind;
        EXPECT_EQ(document->findItem(other, name), nullptr) << kind;
    }
    EXPECT_EQ(document->parameterTableAt(0), listed[3]);
    EXPECT_EQ(document->profileAt(0), listed[4]);
    EXPECT_EQ(document->categoryAt(0), listed[5]);

    // A renamed item is found under its new name only.
    listed[3]->setName(L"Inputs");
    EXPECT_EQ(document->findItem(kelmcom::KindParameterTable, L"inputs"), listed[3]);
    EXPECT_EQ(document->findItem(kelmcom::KindParameterTable, L"Item 15"), nullptr);
}

TEST(KynLookups, ParameterLinkedItemsLeaveAnEmptiedList)
{
    auto document = newDocument();
    auto linked = std::make_unique<kelmcom::Parameter>();
    linked->parameterLinked = true;
    document->parameters.append(std::move(linked));
    ASSERT_EQ(document->parameterLinkedItems().size(), 1u);
    document->parameters.clear();
    EXPECT_TRUE(document->parameterLinkedItems().empty());
    auto option = std::make_unique<kelmcom::Option>();
    option->parameterLinked = true;
    auto* listed = document->options.append(std::move(option));
    EXPECT_EQ(document->parameterLinkedItems(), std::vector<kelmcom::KynItem*>{listed});
}

TEST(KynLookups, ObjectsAtCountsWhatItAdds)
{
    auto document = newDocument();
    EcuObject* low = addParameter(*document, DataRef{0x100, 2, 0});
    EcuObject* high = addParameter(*document, DataRef{0x102, 2, 0});

    kelmcom::AddressIndex::Objects result;
    EXPECT_EQ(document->objectsAt(DataRef{0x101, 2, 0}, result), 2u);
    std::vector<EcuObject*> both{low, high};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(result, both);
    // Objects already there are not counted again.
    EXPECT_EQ(document->objectsAt(DataRef{0x100, 4, 0}, result), 0u);
    EXPECT_EQ(result, both);

    kelmcom::AddressIndex::Objects byCode;
    EcuComCode code(0x102, 0);
    code.setByteSize(2);
    EXPECT_EQ(document->objectsAt(code, byCode), 1u);
    EXPECT_EQ(byCode, kelmcom::AddressIndex::Objects{high});
    byCode.clear();
    EXPECT_EQ(document->objectsAt(EcuComCode(), byCode), 0u);
    EXPECT_EQ(document->objectsOverlapping(DataRef{0x104, 4, 0}), std::vector<EcuObject*>{});
}

TEST(KynLookups, FindItemOfAKindWithoutAList)
{
    auto document = newDocument();
    auto option = std::make_unique<kelmcom::Option>();
    option->setName(L"Idle");
    document->options.append(std::move(option));
    for (int kind : {-1, 2, 23, 24, 1000})
        EXPECT_EQ(document->findItem(kind, L"Idle"), nullptr) << kind;
    EXPECT_NE(document->findItem(kelmcom::KindOption, L"Idle"), nullptr);
    EXPECT_EQ(document->findItem(kelmcom::KindOption, L""), nullptr);
}

TEST(KynLookups, RegionsOutsideTheDataAndEmptyRegions)
{
    auto document = newDocument();
    addRegion(*document, 0x1000, 0x100, 5);
    auto empty = std::make_unique<kelmcom::Region>();
    empty->start = DataRef{0x3000, 1, 0};
    empty->size = 0;
    document->regions.append(std::move(empty));
    addRegion(*document, 0x3000, 0x10, 7);

    EXPECT_EQ(document->regionIndexOf(DataRef{0x1080, 1, 0}), 0);
    EXPECT_TRUE(document->isOutsideCalibration(DataRef{0x1080, 1, 0}));
    // A region of size 0 holds no address: the next one does.
    EXPECT_EQ(document->regionIndexOf(DataRef{0x3000, 1, 0}), 2);
    EXPECT_FALSE(document->isOutsideCalibration(DataRef{0x3000, 1, 0}));
    EXPECT_EQ(document->regionIndexOf(DataRef{0x3010, 1, 0}), -1);
}
