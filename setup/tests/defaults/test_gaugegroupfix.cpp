/*
 * Checks the rule that decides by version number whether a setup's gauge references need moving,
 * and the move itself. The first test puts version numbers through needsGaugeGroupFix, then runs
 * fixGaugeGroupReferences on a model built in memory. The second saves the same kind of setup to a
 * file and opens it with openSetupModel, so the move has to happen as part of loading. Both tests
 * build their data with one fixture and read the result from the gauge and from its TID_XREF
 * child.
 */
#include "defaults/setup_gaugegroupfix.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_undoproxy.h"
#include "testsupport.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same number is looked up on the gauge and on its TID_XREF child, so the two forms differ in
// the item that holds the reference, and in whether it goes by VID_NAME or VID_UUID_STR.
constexpr std::uint16_t GroupReference = 95;

// A setup item with a gauge group "G" (keyed by its UUID) and two pages whose gauges refer to
// it by reference 95 on the gauge itself; a third gauge refers to a group without a UUID.
class GaugeGroupSetup
{
public:
    GaugeGroupSetup()
    {
        // The setup child has to be added before the move below, which leaves this pointer null.
        // The item handle is kept to check that the model picked up that very child.
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        const OB5_Item setup = setuptest::addChild(OB5_getRoot(storage->session().handle()), 23);
        m_model = std::make_shared<SetupModel>(std::move(storage));
        kelm::SetupUndoScope scope(*m_model, kelm::String(L"build"));
        const kelm::RCPtr<SetupItemImpl> item = m_model->setupItem();
        EXPECT_EQ(item->storageItem(), setup);
        m_group = item->appendChild(TID_GROUP);
        m_group->setString(VID_NAME, L"G");
        m_group->setString(VID_UUID_STR, L"00112233445566778899AABBCCDDEEFF");
        m_plainGroup = item->appendChild(TID_GROUP);
        m_plainGroup->setString(VID_NAME, L"P");
        for (int p = 0; p < 2; ++p) {
            const kelm::RCPtr<SetupItemImpl> page = item->appendChild(TID_SCREEN_PAGES);
            EXPECT_TRUE(page->appendChild(TID_GAUGE)->setReference(GroupReference, VID_NAME, *m_group));
        }
        // The second page thus holds two gauges, the one for "G" at index 0 and this one at index
        // 1.
        EXPECT_TRUE(item->implChildAt(TID_SCREEN_PAGES, 1)
                        ->appendChild(TID_GAUGE)
                        ->setReference(GroupReference, VID_NAME, *m_plainGroup));
        // A gauge outside the pages is no screen gauge.
        EXPECT_TRUE(item->appendChild(TID_GAUGE)->setReference(GroupReference, VID_NAME, *m_group));
    }

    // Walks page by page and, within a page, gauge by gauge. The tests rely on this order: entries
    // 0 and 1 refer to "G", entry 2 to "P". The gauge directly under the setup is not reached.
    std::vector<kelm::RCPtr<SetupItemImpl>> pageGauges()
    {
        std::vector<kelm::RCPtr<SetupItemImpl>> gauges;
        const kelm::RCPtr<SetupItemImpl> item = m_model->setupItem();
        for (int p = 0; p < item->childCount(TID_SCREEN_PAGES); ++p) {
            const kelm::RCPtr<SetupItemImpl> page = item->implChildAt(TID_SCREEN_PAGES, p);
            for (int g = 0; g < page->childCount(TID_GAUGE); ++g)
                gauges.push_back(page->implChildAt(TID_GAUGE, g));
        }
        return gauges;
    }

    std::shared_ptr<SetupModel> m_model;
    // Both groups are kept so that a test can compare what a reference resolves to with the item
    // built here.
    kelm::RCPtr<SetupItemImpl> m_group;
    kelm::RCPtr<SetupItemImpl> m_plainGroup;
};

struct VersionCase
{
    const char* name;
    DesignerVersion savedBy;
    bool moved;
};

TEST(GaugeGroupFix, OlderSetupsGetTheirReferencesMovedToTheCrossReferenceChild)
{
    // Entries 0 and 4 are picked by position further down, as one version on each side of the
    // limit, so a new case must not shift them. As decimals, 2.199 lies below 2.20 and is moved,
    // while 2.41 lies above it and is not.
    const std::vector<VersionCase> cases = {
        {"2.19.9.9", {2, 19, 9, 9}, true},
        {"no version", {0, 0, 0, 0}, true},
        {"1.99.99.99", {1, 99, 99, 99}, true},
        {"a negative build number counts below zero", {2, 20, 0, -1}, true},
        {"2.20.0.0", {2, 20, 0, 0}, false},
        {"2.20.0.1", {2, 20, 0, 1}, false},
        {"3.0.0.0", {3, 0, 0, 0}, false},
        // The minor number reads as the digits after a decimal point: 2.1 is 2.10, 2.2 is
        // 2.20, and every 2.3 and on came after 2.20.
        {"2.1.9.9", {2, 1, 9, 9}, true},
        {"2.2.0.0", {2, 2, 0, 0}, false},
        {"2.3.0.0", {2, 3, 0, 0}, false},
        {"2.4.2.0, this program", {2, 4, 2, 0}, false},
        {"2.4.2.522", {2, 4, 2, 522}, false},
        {"2.41.0.0", {2, 41, 0, 0}, false},
        {"2.199.0.0", {2, 199, 0, 0}, true},
        {"a negative minor number counts below zero", {2, -4, 0, 0}, true},
        {"1.2147483647.0.0", {1, 2147483647, 0, 0}, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needsGaugeGroupFix(c.savedBy), c.moved);
    }
    // The version this program writes into the setups it saves needs no upgrade meant for
    // older designers; a version number that read below 2.20 would make every open repeat it.
    DesignerVersion running{};
    // Two numbers read are enough; parts that are absent stay zero from the initialisation above.
    ASSERT_GE(std::sscanf(applicationVersion().toUtf8().c_str(), "%d.%d.%d.%d", &running[0], &running[1],
                          &running[2], &running[3]),
              2);
    EXPECT_FALSE(needsGaugeGroupFix(running)) << applicationVersion().toUtf8();
    // Each case gets its own fixture, because the fix changes the model it is given.
    for (const VersionCase& c : {cases.front(), cases[4]}) {
        SCOPED_TRACE(c.name);
        GaugeGroupSetup fresh;
        {
            kelm::SetupUndoScope scope(*fresh.m_model, kelm::String(L"fix"));
            fixGaugeGroupReferences(*fresh.m_model, c.savedBy);
        }
        const std::vector<kelm::RCPtr<SetupItemImpl>> gauges = fresh.pageGauges();
        ASSERT_EQ(gauges.size(), 3u);
        for (std::size_t i = 0; i < 2; ++i) {
            const kelm::RCPtr<SetupItemImpl>& gauge = gauges[i];
            EXPECT_EQ(gauge->hasAttribute(GroupReference), !c.moved);
            // Comparing two truth values lets one line check both outcomes: the reference must
            // resolve to the group when nothing moved, and must not once it has.
            EXPECT_EQ(gauge->getReference(GroupReference) == fresh.m_group, !c.moved);
            const kelm::RCPtr<SetupItem> viaXref = gauge->childReference(GroupReference);
            EXPECT_EQ(viaXref == fresh.m_group, c.moved);
            if (c.moved) {
                const kelm::RCPtr<SetupItemImpl> xref = gauge->implChildAt(TID_XREF, 0);
                // The new reference must go by the group's UUID, no longer by its name.
                EXPECT_EQ(xref->getReferenceVid(GroupReference), VID_UUID_STR);
            }
        }
        // A group without a UUID cannot be named on the child: the gauge keeps its reference.
        EXPECT_EQ(gauges[2]->getReference(GroupReference), fresh.m_plainGroup);
        EXPECT_EQ(gauges[2]->childCount(TID_XREF), 0);
        const kelm::RCPtr<SetupItemImpl> loose = fresh.m_model->setupItem()->implChildAt(TID_GAUGE, 0);
        EXPECT_EQ(loose->getReference(GroupReference), fresh.m_group);
    }
}


TEST(GaugeGroupFix, OpeningASetupOfAnOlderDesignerMovesItsReferences)
{
    const testsupport::TempDir dir;
    const struct
    {
        const char* name;
        // Without a value the version is never written to the store, and the setup must then count
        // as an older one.
        std::optional<std::string> savedBy;
        bool moved;
    } cases[] = {
        {"2.19.9.9", "2.19.9.9", true},
        {"2.20.0.0", "2.20.0.0", false},
        {"no version", std::nullopt, true},
        {"this program", applicationVersion().toUtf8(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelm::String path;
        {
            // The fixture lives only in this block, so the checks below see a model opened from
            // the file; only the path is carried out.
            GaugeGroupSetup stored;
            const OB5_Item setup = stored.m_model->setupItem()->storageItem();
            const std::uint16_t displayType = 1;
            const std::int32_t compatibility = 1;
            OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
            OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
            if (c.savedBy)
                OB5_setUtf8(setup, VID_EDITOR_VERSION, c.savedBy->c_str());
            const auto file = dir / (std::string(c.name) + ".px76.ksm");
            ASSERT_EQ(stored.m_model->session().saveToFile(file.wstring()), OB5_OK);
            path = kelm::String(file.wstring());
        }
        const std::shared_ptr<SetupModel> model = openSetupModel(path);
        const kelm::RCPtr<SetupItemImpl> setup = model->setupItem();
        const kelm::RCPtr<SetupItemImpl> group = setup->implChildAt(TID_GROUP, 0);
        for (std::int32_t p = 0; p < 2; ++p) {
            // Index 0 is the gauge for "G" on either page; the one for "P" is not looked at here.
            const kelm::RCPtr<SetupItemImpl> gauge = setup->implChildAt(TID_SCREEN_PAGES, p)->implChildAt(TID_GAUGE, 0);
            EXPECT_EQ(gauge->hasAttribute(GroupReference), !c.moved) << p;
            EXPECT_EQ(gauge->childReference(GroupReference) == group, c.moved) << p;
            if (c.moved)
                EXPECT_EQ(gauge->implChildAt(TID_XREF, 0)->getReferenceVid(GroupReference), VID_UUID_STR) << p;
            else
                EXPECT_EQ(gauge->getReference(GroupReference), group) << p;
        }
        // The move belongs to loading: the setup opens unmodified.
        EXPECT_EQ(model->revision(), model->savedRevision());
    }
}

} // namespace
