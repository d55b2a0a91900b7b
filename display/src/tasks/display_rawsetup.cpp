/*
 * Decides whether a file is a raw setup binary or a store, and for a store copies the bytes of one
 * display item into a temporary file, so that the upload deals with a plain file in both cases.
 * The result starts as Invalid and keeps that kind on the early returns that find nothing to send.
 */
#include "tasks/display_rawsetup.h"

#include "document/setup_tempfolder.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileio.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Display {

namespace {

// Closes the session on every way out.
struct SessionCloser
{
    Obsidia5::Session& session;
    ~SessionCloser() { session.close(); }
};

} // namespace

RawSetup prepareRawSetup(const kelm::String& path)
{
    RawSetup result;
    // Nothing to send: no display takes an empty binary.
    if (kelm::FileSizeOf(path) == 0)
        return result;

    Obsidia5::Session session;
    // Declared after session, so it is destroyed first and closes a session that still exists.
    const SessionCloser closer{session};
    // Needs a name of its own: location stores only a pointer into this string.
    const std::wstring widePath = path.toStdWString();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = widePath.c_str();
    if (session.open(location) != 0) {
        result.kind = RawSetup::Kind::PlainBinary;
        result.binaryFile = path;
        return result;
    }

    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item display = root != nullptr ? OB5_getItem(root, EQUIP_PX76, 0) : nullptr;
    if (display == nullptr || OB5_isItemDetached(display) != 0)
        return result;
    const std::uint32_t size = OB5_getValueSize(display, VID_DATA);
    if (size == 0)
        return result;
    std::vector<char> bytes(size);
    // A read that does not deliver exactly the announced size gives Invalid, so no partial setup
    // is sent.
    if (OB5_getValue(display, VID_DATA, bytes.data(), bytes.size()) != size)
        return result;

    // The file is left for the caller; nothing here deletes it.
    const kelm::String binary = makeTempFileName(kelm::String());
    if (!kelm::WriteWholeFile(binary, bytes.data(), bytes.size()))
        throw kelm::Exception(kelm::translate(L"Could not write the setup binary to: %0").arg(binary));
    result.kind = RawSetup::Kind::Extracted;
    result.binaryFile = binary;
    return result;
}

} // namespace Display
