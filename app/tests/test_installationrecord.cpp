// The installation record in a registry store of the test's own: its first and later fills,
// the Z85 texts of known UUIDs, and a run count of the wrong type.
#include "app_installationrecord.h"

#include "testsupport.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using kelm::RegistryKey;
using kelm::String;
using testing::HasSubstr;

namespace {

class InstallationRecordTest : public testing::Test
{
protected:
    // m_dir is declared further down but is already built when this body runs, since members are
    // initialised before it.
    InstallationRecordTest() { kelm::RegistryStore::reset((m_dir / "registry.db").string()); }
    // Leaves the test's database before m_dir is destroyed, which happens only after this body.
    ~InstallationRecordTest() override { kelm::RegistryStore::reset(); }

    // Creates the installation key if needed, so that a test can plant values there before the
    // first fill.
    RegistryKey installationKey() const
    {
        RegistryKey key(kelm::registryCurrentUser());
        key.create(kelm::joinRegistryPath(app::applicationKeyPath(), app::InstallIdentifierKeyName),
                   app::InstallationKeyAccess);
        return key;
    }

    testsupport::TempDir m_dir;
};

TEST(Z85, TextsOfKnownUuids)
{
    // The UUID's first three fields are little-endian in memory.
    const kelm::Uuid known("00112233-4455-6677-8899-aabbccddeeff");
    const std::uint8_t memory[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Settles the byte order first, so that a wrong text below can only come from the encoding.
    ASSERT_EQ(std::memcmp(known.data(), memory, 16), 0);
    EXPECT_EQ(app::uuidText(known), L"gA)zhryz4yH)+oP+?.Z!");

    kelm::Uuid ones;
    // Z85 writes each four bytes as five base-85 digits, so a UUID takes 20 characters. 0xFFFFFFFF
    // has the digits 82, 23, 54, 12 and 0, which are "%nSc0", here four times over.
    std::memset(ones.data(), 0xFF, 16);
    EXPECT_EQ(app::uuidText(ones), L"%nSc0%nSc0%nSc0%nSc0");
    EXPECT_EQ(app::uuidText(kelm::Uuid()), L"00000000000000000000");

    // The worked example of Z85 (ZeroMQ RFC 32).
    const std::uint8_t hello[8] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(app::z85Encode(hello, 8), "HelloWorld");
}

TEST_F(InstallationRecordTest, FirstRunCreatesTwoUuidsAndLaterRunsKeepThem)
{
    app::InstallationIdentifier first;
    app::fillInstallationIdentifier(first, kelm::registryCurrentUser());
    EXPECT_TRUE(first.filled);
    EXPECT_FALSE(first.applicationUuid.isNull());
    EXPECT_FALSE(first.installationUuid.isNull());
    EXPECT_NE(first.applicationUuid, first.installationUuid);
    EXPECT_EQ(first.applicationUuidText, app::uuidText(first.applicationUuid));
    EXPECT_EQ(first.installationUuidText.length(), 20u);
    EXPECT_EQ(first.runCount, 1);
    // A missing tag or address is no problem for the fill: the field just stays empty.
    EXPECT_TRUE(first.tag.empty());
    EXPECT_TRUE(first.metricsUrl.empty());

    // Stored as REG_SZ with its NUL.
    const RegistryKey application(kelm::registryCurrentUser(), app::applicationKeyPath());
    const kelm::RegistryValue stored = application.queryValue(L"uuid");
    EXPECT_EQ(stored.type, kelm::REG_SZ);
    // 36 characters and the NUL are 37 UTF-16 units of two bytes each, which makes 74.
    EXPECT_EQ(stored.data.size(), 74u);
    EXPECT_EQ(stored.asString(), first.applicationUuid.toString());

    app::InstallationIdentifier second;
    // A second fill on the same store stands for the next run of the program: it must find the
    // UUIDs and raise the count.
    app::fillInstallationIdentifier(second, kelm::registryCurrentUser());
    EXPECT_EQ(second.applicationUuid, first.applicationUuid);
    EXPECT_EQ(second.installationUuidText, first.installationUuidText);
    EXPECT_EQ(second.runCount, 2);
    EXPECT_TRUE(second.problem.empty());
}

// The tag is read from the installation key and the address from the application key above it.
TEST_F(InstallationRecordTest, TagAndMetricsAddressAreRead)
{
    RegistryKey installation = installationKey();
    installation.setValue(L"tag", kelm::RegistryValue::fromString(L"fleet-7"));
    RegistryKey application(kelm::registryCurrentUser());
    application.create(app::applicationKeyPath(), app::InstallationKeyAccess);
    application.setValue(L"MetricsURL", kelm::RegistryValue::fromString(L"https://m.example/\u00e9"));

    app::InstallationIdentifier record;
    app::fillInstallationIdentifier(record, kelm::registryCurrentUser());
    EXPECT_EQ(record.tag, L"fleet-7");
    // The address is held as UTF-8, so the single character U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(record.metricsUrl, "https://m.example/\xC3\xA9");
    EXPECT_EQ(record.runCount, 1);
}

TEST_F(InstallationRecordTest, ARunCountOfTheWrongTypeStopsTheFillThere)
{
    RegistryKey installation = installationKey();
    installation.setValue(L"run", kelm::RegistryValue::fromString(L"3"));
    // The tag is read before the run count, so it must survive the failure that follows.
    installation.setValue(L"tag", kelm::RegistryValue::fromString(L"kept"));

    app::InstallationIdentifier record;
    app::fillInstallationIdentifier(record, kelm::registryCurrentUser());
    // The flag says that a fill took place, not that it succeeded. Failure shows in the problem
    // text, with the count still 0.
    EXPECT_TRUE(record.filled);
    EXPECT_FALSE(record.applicationUuid.isNull());
    EXPECT_FALSE(record.installationUuid.isNull());
    EXPECT_EQ(record.tag, L"kept");
    EXPECT_EQ(record.runCount, 0);
    EXPECT_THAT(record.problem.toUtf8(), HasSubstr("Incorrect type for conversion"));

    try {
        // Called directly, the increment throws. The fill above met the same error but turned it
        // into its problem text.
        app::incrementRunCount(installation);
        FAIL() << "no exception";
    } catch (const kelm::RegistryException& e) {
        EXPECT_THAT(e.message().toUtf8(), HasSubstr("Incorrect type for conversion"));
    }
    // Nothing was written over the value.
    EXPECT_EQ(installation.queryValue(L"run").type, kelm::REG_SZ);
}

TEST_F(InstallationRecordTest, AValueOfAnotherTypeStopsTheFillAtItsStep)
{
    // In fill order: what comes before the damaged value is kept, nothing after it is read.
    struct Case
    {
        bool onApplicationKey;
        const wchar_t* name;
        // This flag and the next two tell which fields must have been filled by the time the fill
        // stops.
        bool applicationUuid;
        bool installationUuid;
        bool tag;
    } cases[] = {
        {true, L"uuid", false, false, false},
        {false, L"uuid", true, false, false},
        {false, L"tag", true, true, false},
        {true, L"MetricsURL", true, true, true},
    };
    for (const Case& c : cases) {
        const std::string name = String(c.name).toUtf8() + (c.onApplicationKey ? " (application)" : " (installation)");
        // Closes the store of the case before, so that each case starts on an empty database named
        // after it.
        kelm::RegistryStore::reset();
        kelm::RegistryStore::reset((m_dir / (name + ".db")).string());
        RegistryKey installation = installationKey();
        RegistryKey application(kelm::registryCurrentUser());
        application.create(app::applicationKeyPath(), app::InstallationKeyAccess);
        // In the tag case the tag is itself the damaged value. In the others it is planted to show
        // whether the fill got that far.
        if (String(c.name) != L"tag")
            installation.setValue(L"tag", kelm::RegistryValue::fromString(L"kept"));
        (c.onApplicationKey ? application : installation).setValue(c.name, kelm::RegistryValue::fromDword(7));

        app::InstallationIdentifier record;
        EXPECT_NO_THROW(app::fillInstallationIdentifier(record, kelm::registryCurrentUser())) << name;
        EXPECT_TRUE(record.filled) << name;
        EXPECT_EQ(!record.applicationUuid.isNull(), c.applicationUuid) << name;
        EXPECT_EQ(!record.installationUuid.isNull(), c.installationUuid) << name;
        // Only the address is read after the tag, so just the last case keeps it.
        EXPECT_EQ(record.tag == L"kept", c.tag) << name;
        EXPECT_TRUE(record.metricsUrl.empty()) << name;
        EXPECT_EQ(record.runCount, 0) << name;
        EXPECT_THAT(record.problem.toUtf8(), HasSubstr("Incorrect type for conversion")) << name;
        // The damaged value is left as it was, and the run is not counted.
        EXPECT_EQ((c.onApplicationKey ? application : installation).queryValue(c.name).type, kelm::REG_DWORD) << name;
        // Starts as true, so the false expected below can only come from the query.
        bool found = true;
        installation.queryValue(L"run", &found);
        EXPECT_FALSE(found) << name;
    }
}

TEST_F(InstallationRecordTest, AUuidTextThatIsNoUuidStopsTheFillWithoutReplacingIt)
{
    RegistryKey application(kelm::registryCurrentUser());
    application.create(app::applicationKeyPath(), app::InstallationKeyAccess);
    // The type is right here and only the text is wrong, so the failure comes from parsing and not
    // from the type check.
    application.setValue(L"uuid", kelm::RegistryValue::fromString(L"not a uuid"));

    app::InstallationIdentifier record;
    app::fillInstallationIdentifier(record, kelm::registryCurrentUser());
    EXPECT_TRUE(record.filled);
    EXPECT_TRUE(record.applicationUuid.isNull());
    EXPECT_EQ(record.runCount, 0);
    // The fill must not take unreadable text for a first run and write a new UUID over it.
    EXPECT_EQ(application.queryValue(L"uuid").asString(), L"not a uuid");
}

TEST_F(InstallationRecordTest, ACorruptStoreNeverThrows)
{
    // Leaves the fixture's own database before the store is pointed at the damaged file.
    kelm::RegistryStore::reset();
    testsupport::writeFile(m_dir / "bad.db", std::string(4096, 'x'));
    kelm::RegistryStore::reset((m_dir / "bad.db").string());
    app::InstallationIdentifier record;
    EXPECT_NO_THROW(app::fillInstallationIdentifier(record, kelm::registryCurrentUser()));
    EXPECT_TRUE(record.filled);
    EXPECT_EQ(record.runCount, 0);
    EXPECT_FALSE(record.problem.empty());
    // The file must keep its bytes: a store that cannot be read is reported, not made anew.
    EXPECT_EQ(testsupport::readFile(m_dir / "bad.db"), std::string(4096, 'x'));
}

} // namespace
