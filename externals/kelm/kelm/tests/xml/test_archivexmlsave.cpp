/*
 * Checks that a save through XmlArchiveSave either replaces the target file as a whole or leaves
 * its old bytes alone. One test breaks the producer that writeFile runs, the other lets an
 * exception fly past the save, and both then look in the folder for a leftover temporary file.
 * beginSave has to grant the save before writeFile runs, and an object grants it at most once.
 */
#include "xml/kelm_archivexmlsave.h"

#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::TStream;
using kelm::XmlArchiveSave;
using Names = std::vector<std::string>;

// Whatever stops the document half-way, the target keeps its bytes and the temporary file
// made beside it is gone; only a failure of the file itself becomes the archive's write
// error, naming the path.
TEST(XmlArchiveSave, ADocumentThatFailsHalfWayLeavesTheTargetAndNoTemporaryFile)
{
    struct Case
    {
        const char* what;
        std::function<void(TStream&)> produce;
        bool writeFailure;
    };
    const Case cases[] = {
        {"the producer throws",
         [](TStream& stream) {
             stream.write("<half", 5);
             throw std::runtime_error("serialize failed");
         },
         false},
        {"the stream fails",
         [](TStream& stream) {
             stream.write("<half", 5);
             throw kelm::EWriteError(L"disk full", ENOSPC);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir dir;
        testsupport::writeFile(dir / "f.xml", "old");
        XmlArchiveSave save(kelm::pathFromFs(dir / "f.xml"));
        ASSERT_EQ(save.openFile(), 0);
        // openFile has already made the temporary file, so the folder holds that and f.xml: 2
        // entries.
        EXPECT_EQ(testsupport::folderEntries(dir.path()).size(), 2u);
        ASSERT_TRUE(save.beginSave());
        if (c.writeFailure) {
            EXPECT_THROW(save.writeFile(c.produce), kelm::ArchiveWriteFailException);
        } else {
            EXPECT_THROW(save.writeFile(c.produce), std::runtime_error);
        }
        EXPECT_EQ(testsupport::readFile(dir / "f.xml"), "old");
        EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{"f.xml"});
        // The failed write has used up the save: no second try is granted and nothing is left to
        // do at destruction.
        EXPECT_FALSE(save.beginSave());
        EXPECT_FALSE(save.savesAtDestruction());
    }
}

TEST(XmlArchiveSave, AnExceptionInFlightAtDestructionRemovesTheTemporaryFileAndEndsTheSave)
{
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "f.xml", "old");
    XmlArchiveSave save(kelm::pathFromFs(dir / "f.xml"));
    ASSERT_EQ(save.openFile(), 0);
    struct AskedWhileUnwinding
    {
        XmlArchiveSave& save;
        bool& answer;
        ~AskedWhileUnwinding() { answer = save.savesAtDestruction(); }
    };
    // Starts as true, so the false expected below can only come from savesAtDestruction, which the
    // destructor of asked calls while the stack unwinds.
    bool answer = true;
    try {
        const AskedWhileUnwinding asked{save, answer};
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(answer);
    // save is still alive here, so the temporary file went when savesAtDestruction was asked and
    // not in the destructor of save.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{"f.xml"});
    EXPECT_FALSE(save.beginSave());

    // Without an exception in flight the save is still to come, once.
    XmlArchiveSave later(kelm::pathFromFs(dir / "f.xml"));
    EXPECT_TRUE(later.savesAtDestruction());
    ASSERT_TRUE(later.beginSave());
    // openFile was not called on this object; writeFile still puts the new text in place of the
    // old.
    later.writeFile([](TStream& stream) { stream.write("new", 3); });
    EXPECT_EQ(testsupport::readFile(dir / "f.xml"), "new");
    EXPECT_FALSE(later.savesAtDestruction());
}
