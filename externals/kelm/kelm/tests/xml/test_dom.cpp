/*
 * Builds small DOM trees and checks them from three sides: the tree itself (attributes, paths,
 * cloning, destruction), the calls it makes on an archive, and its way to a file and back. Where
 * the exact text matters the trees are turned into strings, and where the order of calls matters
 * CallRecorder stands in for a real archive. The file test runs in a temporary folder and its
 * steps build on each other: doc.xml is first absent, then old, then saved, then loaded again.
 */
#include "xml/kelm_dom.h"

#include "data/kelm_archive.h"
#include "system/kelm_path.h"
#include "xml/kelm_xmlcodec.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include <sys/stat.h>

using kelm::Dom;
using kelm::DomElement;
using kelm::String;

namespace {

// A saving text archive that lists the calls a tree makes.
class CallRecorder : public kelm::Archive
{
public:
    CallRecorder() : Archive(Save | Text, 0) {}

    std::vector<std::wstring> calls;

    bool hasStructure() override { return true; }
    // record returns nothing, so the comma supplies the true that tells the caller the element was
    // begun; beginAttribute and beginCData do the same.
    bool beginElement(const wchar_t* name) override { return record(L"beginElement " + std::wstring(name)), true; }
    void endElement() override { record(L"endElement"); }
    bool beginAttribute(const wchar_t* name) override { return record(L"beginAttribute " + std::wstring(name)), true; }
    void endAttribute() override { record(L"endAttribute"); }
    bool beginCData() override { return record(L"beginCData"), true; }
    void endCData() override { record(L"endCData"); }
    // Declaring one write here hides the other overloads of the base class, which is why the
    // using-declaration below brings them back.
    void write(const String& text) override { record(L"write " + text.ToStdWstring()); }
    void writeComment(const String& text) override { record(L"writeComment " + text.ToStdWstring()); }
    using Archive::write;

private:
    void record(const std::wstring& call) { calls.push_back(call); }
};

} // namespace

TEST(Dom, NodesAnswerForTheirKind)
{
    const kelm::DomText text(L"t");
    // Set to true first, so the false checked below must have been written by attribute.
    bool found = true;
    EXPECT_TRUE(text.attribute(L"any", &found).empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(text.asElement(), nullptr);
    EXPECT_EQ(text.asComposite(), nullptr);
    EXPECT_FALSE(text.hasChildren());

    DomElement element(L"e");
    element.setAttribute(L"k", L"1");
    // Setting k again replaces its value: three calls leave 2 attributes, k with 2 and j with 3.
    element.setAttribute(L"k", L"2");
    element.setAttribute(L"j", L"3");
    EXPECT_EQ(element.attributes().size(), 2u);
    EXPECT_EQ(element.attribute(L"k", &found), L"2");
    EXPECT_TRUE(found);
    EXPECT_EQ(element.asComposite(), &element);
}

TEST(Dom, CloneIsIndependent)
{
    Dom dom;
    DomElement* a = dom.document().addChildElement(L"a");
    a->setAttribute(L"x", L"1");
    a->addChildElement(L"b")->appendChild(std::make_unique<kelm::DomText>(L"t"));
    const std::unique_ptr<kelm::DomNode> copy = a->clone();
    DomElement* b = copy->asElement()->findChildElement(L"b");
    ASSERT_NE(b, nullptr);
    // The parent link must lead into the copy; a link still naming a would tie the copy to the
    // original's lifetime.
    EXPECT_EQ(b->parent(), copy->asComposite());
    b->setAttribute(L"changed", L"yes");
    copy->asElement()->setAttribute(L"x", L"2");
    b->children().front()->asText()->setText(L"other");

    EXPECT_EQ(kelm::domNodeToString(*a), L"<a x=\"1\"><b>t</b></a>");
    EXPECT_EQ(kelm::domNodeToString(*copy), L"<a x=\"2\"><b changed=\"yes\">other</b></a>");
}

TEST(Dom, PathsAreWalkedAndMade)
{
    Dom dom;
    kelm::DomRoot& document = dom.document();
    DomElement* b = document.ensurePath(L"a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), L"b");
    // A path that already exists is walked and not made again, so the same element comes back and
    // the document keeps its 1 child.
    EXPECT_EQ(document.ensurePath(L"a/b"), b);
    EXPECT_EQ(document.childCount(), 1u);
    EXPECT_EQ(document.findPath(L"a/b"), b);
    EXPECT_EQ(document.findPath(L"a/x"), nullptr);
    // The two empty paths differ: ensurePath has nothing to make and gives null, findPath gives
    // the node it was asked on.
    EXPECT_EQ(document.ensurePath(L""), nullptr);
    EXPECT_EQ(b->findPath(L""), b);
    // An empty part names an element with an empty name.
    EXPECT_EQ(document.ensurePath(L"a//c")->parent()->asElement()->name(), L"");

    document.findChildElement(L"a")->removeChild(b);
    EXPECT_EQ(document.findPath(L"a/b"), nullptr);
    const kelm::DomText stranger(L"s");
    // Removing a node that is no child of the document changes nothing.
    document.removeChild(&stranger);
    EXPECT_EQ(document.childCount(), 1u);
}

TEST(Dom, SerializesIntoAnyArchive)
{
    DomElement e(L"e");
    e.setAttribute(L"k", L"v");
    e.appendChild(std::make_unique<kelm::DomText>(L"t"));
    e.appendChild(std::make_unique<kelm::DomCDATA>(L"c"));
    e.appendChild(std::make_unique<kelm::DomComment>(L"n"));
    CallRecorder archive;
    e.serialize(archive);
    // The attribute's calls come right after beginElement and before those of the children, which
    // follow in the order they were appended.
    EXPECT_EQ(archive.calls, (std::vector<std::wstring>{L"beginElement e", L"beginAttribute k", L"write v", L"endAttribute",
                                                        L"write t", L"beginCData", L"write c", L"endCData",
                                                        L"writeComment n", L"endElement"}));
}

TEST(Dom, DeepTreesAreDestroyedWithoutRecursion)
{
    auto dom = kelm::makeRC<Dom>();
    kelm::DomComposite* at = &dom->document();
    // Each new element becomes the parent of the next, giving a chain 200000 levels deep;
    // destroying it with a call per level would be likely to exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        at = at->addChildElement(L"n");
    dom.reset();
    SUCCEED();
}

TEST(Dom, FileHelpersLoadAndSaveSafely)
{
    const testsupport::TempDir dir;
    const String path = kelm::pathFromFs(dir / "doc.xml");
    EXPECT_EQ(testsupport::thrownMessage([&] {
                  Dom dom;
                  kelm::loadDomFile(dom, path);
              }),
              L"Could not open file for reading: " + path);

    testsupport::writeFile(dir / "doc.xml", "old");
    // Sets a mode to recognize later: replacing the file must carry 0640 over to the new one.
    ASSERT_EQ(::chmod((dir / "doc.xml").c_str(), 0640), 0);
    Dom dom;
    dom.document().addChildElement(L"r")->setAttribute(L"v", L"\u00E9");
    kelm::saveDomFile(dom, path);
    EXPECT_EQ(testsupport::readFile(dir / "doc.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><r v=\"&eacute;\"/>");
    // Only the nine permission bits are compared; the rest of st_mode holds the file type.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "doc.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"doc.xml"});

    Dom loaded;
    EXPECT_TRUE(kelm::loadDomFile(loaded, path).ok);
    EXPECT_EQ(loaded.document().findChildElement(L"r")->attribute(L"v"), L"\u00E9");

    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::saveDomFile(dom, kelm::pathFromFs(dir / "no" / "doc.xml")); }),
              L"Could not open file for writing: " + kelm::pathFromFs(dir / "no" / "doc.xml"));

    // The closing r meets an open x. loadDomFile reports such text by throwing, while
    // parseDomString below returns a result whose ok is false.
    testsupport::writeFile(dir / "bad.xml", "<r><x></r>");
    EXPECT_THROW(kelm::loadDomFile(loaded, kelm::pathFromFs(dir / "bad.xml")), kelm::Exception);
    EXPECT_FALSE(kelm::parseDomString(loaded, L"<r>").ok);
    // The children alone are written, without the XML declaration that saveDomFile put in front of
    // them.
    EXPECT_EQ(kelm::domChildrenToString(dom.document()), L"<r v=\"&eacute;\"/>");

    // A folder opens as a stream but cannot be read.
    std::filesystem::create_directory(dir / "folder.xml");
    const String folder = kelm::pathFromFs(dir / "folder.xml");
    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::loadDomFile(loaded, folder); }),
              L"Could not open file for reading: " + folder);
}
