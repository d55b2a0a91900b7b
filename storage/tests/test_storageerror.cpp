/*
 * Checks that an ObsidiaError takes over the engine's last error text and code when it is built,
 * logs itself once, and stays as it was whatever the engine reports later. The tests provoke a
 * failure on a session, read the engine's text and compare it with the message, which is a context
 * or the default prefix, a separator and that text. Log output is examined through a recording
 * logger installed for the test.
 */
#include "storage_error.h"

#include "test_storage_fixture.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace storetest;

namespace {

bool contains(const std::string& line, const std::string& part)
{
    return line.find(part) != std::string::npos;
}

} // namespace

TEST_F(StoreTest, ObsidiaErrorCarriesTheEngineTextAndCodeOfTheFailure)
{
    ASSERT_EQ(OB5_getItem(root(), 109, 5), nullptr);   // a failure the session records
    const std::string engineText = OB5_lastErrorString(m_session.handle());
    ASSERT_FALSE(engineText.empty());

    // The logger has to be in place before the errors are built, because it is their construction
    // that logs.
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    const ObsidiaError withContext(L"ObsidiaUndoCmdInsertValue: failed", m_session);
    const ObsidiaError plain(m_session);

    EXPECT_EQ(withContext.message().toUtf8(), "ObsidiaUndoCmdInsertValue: failed: " + engineText);
    EXPECT_EQ(plain.message().toUtf8(), "Obsidia Error: " + engineText);
    EXPECT_EQ(withContext.code(), OB5_E_OUT_OF_RANGE);
    EXPECT_EQ(plain.code(), OB5_E_OUT_OF_RANGE);

    // Each construction logs itself once; a copy keeps message and code and logs nothing.
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_TRUE(contains(log->lines[0], "<Error>"));
    EXPECT_TRUE(contains(log->lines[0], "ObsidiaUndoCmdInsertValue: failed: " + engineText));
    const ObsidiaError copy = withContext;
    EXPECT_EQ(copy.message(), withContext.message());
    EXPECT_EQ(copy.code(), OB5_E_OUT_OF_RANGE);
    EXPECT_EQ(log->lines.size(), 2u);
}

TEST_F(StoreTest, ObsidiaErrorDecodesTheEngineTextAsUtf8AndEndsInTheSeparatorWhenItIsEmpty)
{
    const ObsidiaError none(L"context", m_session);   // a new session has no error text
    EXPECT_EQ(none.message(), kelm::String(L"context: "));
    EXPECT_EQ(none.code(), OB5_OK);

    // The engine quotes what it was given; a non-ASCII path comes back as the same characters.
    const std::wstring path = L"/nonexistent-\u00e9\u00df/store.ob5";
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = path.c_str();
    Obsidia5::Session other;
    ASSERT_NE(OB5_open(other.handle(), &location, nullptr, 0), OB5_OK);
    const ObsidiaError failed(other);
    EXPECT_EQ(failed.message(), kelm::String(L"Obsidia Error: ") + kelm::String::fromUtf8(OB5_lastErrorString(other.handle())));
    EXPECT_NE(failed.message().ToStdWstring().find(L"\u00e9\u00df"), std::wstring::npos);
}

TEST(StorageLog, FailedRemovalWritesOneErrorLineWithTypeAndIndex)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Obsidia5::logItemDeleteFailure(109, 3);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_TRUE(contains(log->lines[0], "<Error>"));
    // Only the end of the line is compared, so what the logger writes in front may vary.
    EXPECT_TRUE(log->lines[0].ends_with(":Could not delete item: 109: 3")) << log->lines[0];
}

TEST_F(StoreTest, ObsidiaErrorKeepsItsTextAndCodeAfterLaterEngineErrors)
{
    ASSERT_EQ(OB5_getItem(root(), 109, 5), nullptr);
    // The string copies the engine's text, so the second failure cannot change what the messages
    // are compared with.
    const std::string first = OB5_lastErrorString(m_session.handle());
    const ObsidiaError withContext(L"ctx", m_session);
    const ObsidiaError plain(m_session);

    // Another failure with another text and code: the errors already made keep theirs.
    ASSERT_NE(OB5_deleteItem(root()), OB5_OK);
    // These two checks make sure that the second failure differs in text and in code. Otherwise an
    // error that asked the session only when read would pass as well.
    ASSERT_NE(OB5_lastErrorString(m_session.handle()), first);
    ASSERT_NE(OB5_lastError(m_session.handle()), OB5_E_OUT_OF_RANGE);
    EXPECT_EQ(withContext.message().toUtf8(), "ctx: " + first);
    EXPECT_EQ(plain.message().toUtf8(), "Obsidia Error: " + first);
    EXPECT_EQ(withContext.code(), OB5_E_OUT_OF_RANGE);
    EXPECT_EQ(plain.code(), OB5_E_OUT_OF_RANGE);
}

TEST_F(StoreTest, ObsidiaErrorWithoutEngineTextEndsInItsSeparator)
{
    const ObsidiaError plain(m_session);   // a new session has no error text
    EXPECT_EQ(plain.message(), kelm::String(L"Obsidia Error: "));
    EXPECT_EQ(plain.code(), OB5_OK);
}
