#include "storage_undosuspension.h"

#include "storage_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

bool undoOn(const Obsidia5::Session& session)
{
    return OB5_isUndoEnabled(session.handle()) != 0;
}

} // namespace

TEST(ObsidiaUndoSuspension, RestoresWhatItFoundHoweverTheScopeEnds)
{
    struct Case
    {
        const char* name;
        bool initially;
        bool throws;
    } cases[] = {
        {"on, normal end", true, false},
        {"off, normal end", false, false},
        {"on, left by an exception", true, true},
        {"off, left by an exception", false, true},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        OB5_enableUndo(session.handle(), c.initially ? 1 : 0);
        try {
            const ObsidiaUndoSuspension suspension(session.handle());
            EXPECT_EQ(suspension.wasEnabled(), c.initially) << c.name;
            EXPECT_FALSE(undoOn(session)) << c.name;
            if (c.throws)
                throw std::runtime_error("change failed");
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(c.throws) << c.name;
        }
        EXPECT_EQ(undoOn(session), c.initially) << c.name;
    }
}

TEST(ObsidiaUndoSuspension, NestedScopesRestoreInTurnAndItemsFindTheirSession)
{
    Obsidia5::Session session;
    OB5_enableUndo(session.handle(), 1);
    const OB5_Item root = OB5_getRoot(session.handle());
    {
        const ObsidiaUndoSuspension outer(root);
        {
            const ObsidiaUndoSuspension inner(root);
            EXPECT_FALSE(inner.wasEnabled());
            // A change inside may switch it back on; the inner scope still restores off.
            OB5_enableUndo(session.handle(), 1);
        }
        EXPECT_FALSE(undoOn(session));
    }
    EXPECT_TRUE(undoOn(session));

    // Nothing to act on: no effect, no failure.
    const ObsidiaUndoSuspension none(static_cast<OB5_Item>(nullptr));
    EXPECT_FALSE(none.wasEnabled());
}
