// kelm::ArchiveXml: the archive over a kelm::Dom read from and written as XML text: the
// per-user files (settings, recent files, the workspace, schemes, layouts) and XML texts.
// Every value is text (Archive::Text, never Archive::Typed). A file is saved safely: the
// document goes to a temporary file beside the target, which replaces the target only when
// complete (close()), so a failed save never leaves a half-written file.
#pragma once

#include "data/kelm_archive.h"
#include "xml/kelm_archivexmlsave.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_dombuilder.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <utility>
#include <vector>

namespace kelm {

// The read position in a Dom: a stack of levels, each standing on one node of a child list.
// A level also remembers, for the node it stands on, the child of each name entered last and
// the child entered last of any kind, so repeated reads of one name go through that name's
// elements in document order.
class DomCursor
{
public:
    // One level on the document node.
    void reset(Dom& dom);
    // The current level stands on no node (also true with no level at all).
    bool isAtEnd() const;
    DomNode* current() const;
    std::size_t depth() const noexcept { return m_levels.size(); }

    // Pushes a level on the current node's next child element of that name (continuing after
    // the one of that name entered last here) and remembers it; the level is at its end
    // when there is none, and the result false.
    bool descend(const String& name);
    // Pushes a level on the current node's first child of any kind; false (the level at its
    // end) when there is none.
    bool descendFirst();
    // Pushes a level on the child after the one entered last here (the first when none was);
    // false, pushing nothing, when there is none.
    bool descendNext();
    // Pops one level, never the first.
    void leave();

private:
    struct Level
    {
        DomChildList* list = nullptr;
        DomChildList::iterator position;
        std::vector<std::pair<String, DomChildList::iterator>> remembered;
        std::optional<DomChildList::iterator> lastEntered;
    };

    DomChildList* childrenOfCurrent() const;
    bool push(DomChildList* list, DomChildList::iterator position);

    std::vector<Level> m_levels;
};

// What an XML archive and its mementos share: the document, the two positions in it and the
// writer settings.
struct XmlArchiveState
{
    String openAttribute;
    RCPtr<Dom> document = makeRC<Dom>();
    DomBuilder builder{*document};
    DomCursor cursor;
    int missingDepth = 0;
    bool newlines = false;
    int indentStep = 4;
    bool useTabs = true;
    bool cdataOpen = false;
    String fileName;
    bool loading = false;
};

// The archive operations over an XmlArchiveState, for the archive and for its memento.
template <class Base>
class XmlArchiveOperations : public Base
{
public:
    bool hasStructure() override { return true; }
    bool beginElement(const wchar_t* name) override;
    void endElement() override;
    bool hasElement(const wchar_t* name) override;
    bool beginCData() override;
    void endCData() override;
    bool beginAttribute(const wchar_t* name) override;
    bool inAttribute() override { return !m_state.openAttribute.empty(); }
    void endAttribute() override { m_state.openAttribute.clear(); }
    bool hasAttribute(const wchar_t* name) override;
    bool enterFirstChild() override;
    bool enterNextChild() override;
    String currentElementName() override;
    void read(String& text) override;
    void write(const String& text) override;
    void writeComment(const String& text) override;
    using Archive::read;
    using Archive::write;

    const XmlArchiveState& state() const noexcept { return m_state; }

protected:
    template <class... Args>
    explicit XmlArchiveOperations(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }

    XmlArchiveState m_state;
};

extern template class XmlArchiveOperations<Archive>;
extern template class XmlArchiveOperations<ArchiveMemento>;

class ArchiveXml : public XmlArchiveOperations<Archive>
{
public:
    // In memory: the owner loads text with parse and takes the result with toString.
    explicit ArchiveXml(int mode);
    // Loads the whole stream at construction.
    ArchiveXml(std::istream& input, int mode);
    // Writes the document to the stream on close (or at destruction).
    ArchiveXml(std::ostream& output, int mode);
    // Saving: creates the temporary file beside the target at once, or throws
    // ArchiveInvalidFileException "Failed to open "%1" for writing. Win32 last error: %2".
    // Loading: reads the file at once, or throws ArchiveInvalidFileException "Failed to open
    // "%1" for reading". Unparsable text throws ArchiveCorruptedException, other loading
    // errors ArchiveException, each naming the path.
    ArchiveXml(const String& path, int mode);
    // A saving archive not closed yet closes now; a failure is reported through warning
    // ("Failed to write to "%0")") and the log, never thrown. An archive left by an exception
    // writes nothing: its document may be half built, and the target keeps what it held.
    ~ArchiveXml() override;

    // Writes the document: a file is written to its temporary file, synced and renamed over
    // the target. A failure throws ArchiveWriteFailException naming the path; the temporary
    // file is then gone and the target as it was. Loading and in-memory archives do nothing.
    // Only the first call writes.
    void close();

    void toString(String& out, bool useLayout);
    // Parses the text into the document and puts both positions back at its document node;
    // unparsable text throws ArchiveCorruptedException.
    void parse(const String& text);
    void setNewlines(bool newlines) noexcept { m_state.newlines = newlines; }

    void setOption(int option) override;
    RCPtr<ArchiveMemento> createMemento() override;

    const String& targetPath() const noexcept { return m_targetPath; }

private:
    void initialise(int mode);
    void load(std::istream& input);
    void restartPositions();
    std::string documentBytes();

    String m_targetPath;
    // The file of an archive made with a saving path; none otherwise.
    XmlArchiveSave m_save;
};

// An ArchiveXml's position, usable later and more than once; it shares the document.
class ArchiveXmlMemento : public XmlArchiveOperations<ArchiveMemento>
{
public:
    explicit ArchiveXmlMemento(const ArchiveXml& source);

    // Only stores the option.
    void setOption(int option) override;
    // Mementos make no mementos: an empty pointer.
    RCPtr<ArchiveMemento> createMemento() override;

    // The content of the node the memento stands on (an element's attributes, then its
    // children) written through the target's operations; nothing at an end.
    void replayInto(Archive& target) override;
    RCPtr<ArchiveMemento> clone() override;
    // The whole shared document, with declaration and line breaks.
    String toXmlString() override;

private:
    ArchiveXmlMemento(const ArchiveXmlMemento& source);
};

} // namespace kelm
