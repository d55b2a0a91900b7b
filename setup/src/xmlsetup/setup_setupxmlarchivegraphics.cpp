// The graphics and the colour map presets of the XML setup file. A graphic travels as the PNG
// its bitmap encodes to, in Base64; the import writes the decoded bytes into a temporary file
// that the graphic model loads like any picture file.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "document/setup_colourmap.h"
#include "document/setup_tempfolder.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "codec/kelm_base64.h"
#include "data/kelm_stream.h"
#include "system/kelm_atomicfile.h"
#include "xml/kelm_archivexmldoc.h"

#include <wx/image.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Removes the file when it leaves scope, whatever ended the load.
class TemporaryFile
{
public:
    // Takes over a path, not an open file: nothing need exist there yet, and the destructor
    // removes whatever is there by then.
    explicit TemporaryFile(kelm::String path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        // An empty path names no file, so there is nothing to remove.
        if (!m_path.empty())
            std::remove(m_path.toUtf8().c_str());
    }
    // Not copyable: each copy would remove the same path, the first one while the other still
    // relies on the file.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const kelm::String& path() const { return m_path; }

private:
    kelm::String m_path;
};

} // namespace

void SetupXmlArchive::saveGraphics()
{
    // The cast gives null both for a setup without a graphic model and for a model of another
    // type; either way no "graphics" element is written.
    auto* model = dynamic_cast<GraphicModel*>(m_setup.graphicModelOrNull());
    if (!model)
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("graphics");
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const kelm::GuardedPtr<Graphic> graphic = model->graphicAt(row);
        if (!graphic)
            continue;
        // One scope per row, so that the early continue below leaves the "graphic" element too.
        kelm::ArchiveElementScope element(m_document, true);
        m_document.beginElement("graphic");
        kelm::String name = model->nameAt(row);
        m_document.serializeChild("filename", name);
        std::int32_t width = graphic->size().GetWidth();
        std::int32_t height = graphic->size().GetHeight();
        m_document.serializeChild("width", width);
        m_document.serializeChild("height", height);
        // Written only when dithering is off. The import starts from true, so a missing element
        // means dithered.
        if (!graphic->dither()) {
            bool dither = false;
            m_document.serializeChild("dither16bpp", dither);
        }
        const std::vector<std::uint8_t> png = pngBytes(graphic->bitmap());
        // A bitmap that does not encode leaves its "graphic" with name and size but no "data"; the
        // import warns about such an entry and skips it.
        if (png.empty()) {
            addError(kelm::translate(L"Error loading graphic '%0'").arg(name));
            continue;
        }
        // Counts the PNG bytes before encoding: 300 bytes give 300 here, though their Base64 form
        // has 400 characters.
        std::uint32_t size = static_cast<std::uint32_t>(png.size());
        m_document.serializeChild("size_bytes", size);
        kelm::ArchiveElementScope data(m_document, true);
        m_document.beginElement("data");
        m_document.writeUtf8(kelm::base64Encode(png.data(), png.size()));
    }
}

// Adds the file's graphics to those the model already holds; nothing is cleared first.
void SetupXmlArchive::loadGraphics()
{
    auto* model = dynamic_cast<GraphicModel*>(m_setup.graphicModelOrNull());
    if (!model)
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("graphics"))
        return;
    checkChildNames({"graphic"});
    kelm::ArchiveXmlChildElementCursor cursor("graphic", m_document);
    while (cursor.nextChildElement()) {
        // "width", "height" and "size_bytes" are accepted names but not read: the decoded PNG
        // alone determines the picture.
        checkChildNames({"filename", "width", "height", "dither16bpp", "size_bytes", "data"});
        kelm::String name;
        bool dither = true;
        m_document.serializeChild("filename", name);
        m_document.serializeChild("dither16bpp", dither);
        // Fresh for each graphic, so a missing "data" element leaves it empty and ends in the
        // warning below.
        kelm::TStdStringStream decoded;
        {
            kelm::ArchiveElementScope data(m_document, true);
            if (m_document.beginElement("data"))
                m_document.readBase64(decoded);
        }
        const std::string bytes = decoded.takeString();
        if (bytes.empty()) {
            addWarning(kelm::translate(L"Graphic '%0' has no data").arg(name));
            continue;
        }
        // Declared before the source and graphic handles, so it is destroyed after them, at the
        // end of each pass or when the write below throws.
        const TemporaryFile file(makeTempFileName(L"graphic"));
        // Unlike a graphic without data, which is skipped, a failed write ends the whole import of
        // graphics.
        if (const int error = kelm::writeFileAtomically(file.path(), bytes.data(), bytes.size()); error != 0)
            throw kelm::Exception(kelm::translate(L"Could not write the temporary file %0").arg(file.path()));
        // The name comes from the file's "filename", as the temporary path says nothing about the
        // graphic.
        const kelm::GuardedPtr<GraphicSource> source = model->addGraphicFromFile(file.path(), name);
        if (!dither && source)
            if (const kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0))
                graphic->setDither(false);
    }
}

void SetupXmlArchive::saveColourMapPresets()
{
    if (const kelm::RCPtr<SetupItemImpl> item = m_setup.setupItem())
        serializeColourMapPresets(m_document, *item);
}

void SetupXmlArchive::loadColourMapPresets()
{
    const kelm::RCPtr<SetupItemImpl> item = m_setup.setupItem();
    if (!item)
        return;
    // Only the import checks the names; the reading itself is the same call the export uses, so
    // both directions share one format.
    checkChildNamesOf("colour_map_presets", {"preset"});
    serializeColourMapPresets(m_document, *item);
}
