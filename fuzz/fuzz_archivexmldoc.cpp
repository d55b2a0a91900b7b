// The document archive over the compact XML document, as a setup's XML export is loaded. The
// parsed bytes are walked with enterFirstChild / enterNextChild, reading every node as text,
// as numbers, as a float member and as Base64. At every element a font is read as a gauge reads it: written by a
// saving archive and read back, it must come back unchanged. A memento of every element is
// replayed into the settings archive in save mode and into a saving document archive.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archiveconvert.h"
#include "data/kelm_gaugefont.h"
#include "data/kelm_stream.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

namespace {

using kelm::Archive;
using kelm::ArchiveXmlDoc;
using kelm::GaugeFont;
using kelm::String;

// Keeps one input's walk short whatever the document holds.
constexpr int MaxDepth = 24;
constexpr int MaxNodesWalked = 400;
constexpr int MaxElementsCopied = 8;

bool sameFont(const GaugeFont& a, const GaugeFont& b)
{
    return a.name == b.name && a.size == b.size && a.style == b.style && a.offsetX == b.offsetX
           && a.offsetY == b.offsetY && a.cropX == b.cropX && a.cropY == b.cropY && a.grayThreshold == b.grayThreshold
           && a.useLogFont == b.useLogFont && a.useClearType == b.useClearType && a.embedded == b.embedded
           && a.antiAliasing == b.antiAliasing && a.embeddedDisplayName == b.embeddedDisplayName
           && a.embeddedRefIndex == b.embeddedRefIndex && a.freetypeFaceIndex == b.freetypeFaceIndex;
}

void checkFont(ArchiveXmlDoc& archive)
{
    GaugeFont font;
    try {
        font.serialize(archive);
    } catch (const kelm::Exception&) {
        return; // a field that does not read as its number
    }
    ArchiveXmlDoc saving(Archive::Save);
    saving.beginElement(L"font");
    font.serialize(saving);
    saving.endElement();
    std::string text;
    saving.toUtf8(text);

    ArchiveXmlDoc loading(Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    GaugeFont back;
    FUZZ_CHECK(loading.beginElement(L"font"), "a written font has no element: " + text);
    back.serialize(loading);
    loading.endElement();
    FUZZ_CHECK(sameFont(font, back), "a written font reads back changed: " + text);
}

// A float member read from the document writes a text the document archive reads back, and
// that text is the same on a second trip.
void checkFloat(float value)
{
    const auto written = [](float member) {
        ArchiveXmlDoc saving(Archive::Save);
        saving.beginElement(L"f");
        kelm::serializeFloat(saving, L"v", member);
        kelm::serializeFloat(saving, member);
        saving.endElement();
        std::string text;
        saving.toUtf8(text);
        return text;
    };
    const std::string text = written(value);
    ArchiveXmlDoc loading(Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    float attribute = 0;
    float element = 0;
    try {
        FUZZ_CHECK(loading.beginElement(L"f"), "a written float has no element: " + text);
        FUZZ_CHECK(kelm::serializeFloat(loading, L"v", attribute), "a written float has no attribute: " + text);
        kelm::serializeFloat(loading, element);
        loading.endElement();
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written float does not read back: " + text + ": " + String(e.what()).toUtf8());
    }
    FUZZ_CHECK(written(element) == text && written(attribute) == text, "a float's text changes on its second trip: " + text);
}

void readAll(ArchiveXmlDoc& archive)
{
    try {
        // Each read takes the element's next value: the UTF-8 read goes through a copy at the
        // same place, so both see the first value even where an element holds several.
        const kelm::RCPtr<kelm::ArchiveMemento> sameValue = archive.createMemento();
        String text;
        archive.read(text);
        std::string utf8;
        sameValue->readUtf8(utf8);
        FUZZ_CHECK(String::fromUtf8(utf8) == text, "the text and the UTF-8 of a value differ: " + fuzz::hex(utf8));
    } catch (const kelm::Exception&) {
        // invalid UTF-8 in a value to decode
    }
    try {
        long long number = 0;
        archive.read(number);
    } catch (const kelm::Exception&) {
    }
    try {
        double real = 0;
        archive.read(real);
    } catch (const kelm::Exception&) {
    }
    float single = 0;
    bool singleRead = false;
    try {
        kelm::serializeFloat(archive, single);
        singleRead = true;
        kelm::serializeFloat(archive, L"v", single);
    } catch (const kelm::Exception&) {
    }
    if (singleRead)
        checkFloat(single);
    try {
        kelm::TStdStringStream bytes;
        archive.readBase64(bytes);
    } catch (const kelm::Exception&) {
    }
}

void replay(ArchiveXmlDoc& archive)
try {
    const kelm::RCPtr<kelm::ArchiveMemento> memento = archive.createMemento();
    kelm::ArchiveXml xml(Archive::Save);
    xml.beginElement(L"copy");
    memento->replayInto(xml);
    xml.endElement();
    String text;
    xml.toString(text, false);

    ArchiveXmlDoc doc(Archive::Save);
    doc.beginElement(L"copy");
    memento->replayInto(doc);
    doc.endElement();
    std::string utf8;
    doc.toUtf8(utf8);
} catch (const kelm::Exception&) {
    // invalid UTF-8 in a text that the settings archive must decode
}

// Reading a fresh element's children by name in document order enters each of them in turn,
// whether the names are found by scanning or through the index of a large element.
void checkNamedReads(ArchiveXmlDoc& archive)
{
    const kelm::RCPtr<kelm::ArchiveMemento> copy = archive.createMemento();
    auto& named = static_cast<ArchiveXmlDoc&>(*copy);
    const kelm::XmlDoc& document = *named.document();
    int left = MaxNodesWalked;
    for (kelm::XmlNodeIndex child = document.firstChild(named.cursor().current()); child != 0 && left-- > 0;
         child = document.nextSibling(child)) {
        if (document.kind(child) != kelm::XmlNodeKind::Element)
            continue;
        const String name = String::fromUtf8(document.spanBytes(document.nameSpan(child)));
        FUZZ_CHECK(named.beginElement(name.wc_str()), "a child is not found by its name: " + name.toUtf8());
        FUZZ_CHECK(named.cursor().current() == child, "a read by name skips a child: " + name.toUtf8());
        named.endElement();
    }
}

void visit(ArchiveXmlDoc& archive, int depth, int& budget)
{
    if (--budget < 0)
        return;
    // Before anything below the element is read: a copy goes on from its archive's places.
    if (!archive.currentElementName().empty())
        checkNamedReads(archive);
    readAll(archive);
    // Each of these builds documents of their own: only the first elements get them.
    if (budget > MaxNodesWalked - MaxElementsCopied && !archive.currentElementName().empty()) {
        replay(archive);
        checkFont(archive);
    }
    if (depth >= MaxDepth)
        return;
    if (!archive.enterFirstChild()) {
        archive.endElement();
        return;
    }
    visit(archive, depth + 1, budget);
    archive.endElement();
    while (budget > 0 && archive.enterNextChild()) {
        visit(archive, depth + 1, budget);
        archive.endElement();
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<gauge><font><name>Sans  Bold</name><size>12</size><bold>1</bold><offset_x>-3</offset_x>"
                    "<use_logfont>0</use_logfont><embedded_display_name>x&amp;y</embedded_display_name>"
                    "<freetype_face_index>4294967295</freetype_face_index></font><b64>aGk=</b64></gauge>"),
            bytesOf("<r a=\"1\" b='2'><c>x</c><![CDATA[d]]><!--k--><d>-9223372036854775808</d><e>1e308</e></r>"),
            bytesOf("<r><size>65536</size><gray_threshold>-1</gray_threshold><name> a </name></r>"),
            bytesOf("<a><b><c><d><e>deep</e></d></c></b></a>"),
            bytesOf("<r v=\"-INF\"><f>1.5</f><g v=\"nan\">0.1</g><h>abc</h><i v=\"x\">3e38</i></r>"), bytesOf("<a>\xc3\xa4&#x1F600;&nbsp;</a>"),
            bytesOf("<r><a>1</a><b/><c>2</c><a>3</a><!--x--><d/><e/><f/><g/><h/><b/><a>4</a><i/><j/><k/><l/>"
                    "<m/><a>5</a><n/><o/><p/><q/><s/><t/><u/><v/><w/><a>6</a><x/><y/><z/><b/><a>7</a></r>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ArchiveXmlDoc archive(Archive::Load);
    try {
        archive.parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    } catch (const kelm::Exception&) {
        return 0;
    }
    int budget = MaxNodesWalked;
    visit(archive, 0, budget);
    return 0;
}
