/*
 * Lets a producer write an archive's bytes as an ordinary stream while they go to an
 * AtomicFileWriter. Stream errors travel as exceptions up to writeFile, which turns them back into
 * an error code, discards the output and throws one exception naming the target.
 */
#include "xml/kelm_archivexmlsave.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <cstdint>

namespace kelm {

namespace {

// The temporary file as a write-only stream.
class AtomicFileStream : public TStream
{
public:
    explicit AtomicFileStream(AtomicFileWriter& writer) : m_writer(writer) {}

    bool seek(std::int64_t, int) override { return false; }
    void read(void*, std::size_t) override
    {
        throw EReadError(translate(L"Failed to read from stream: the stream is write-only"), 0);
    }
    void write(const void* buffer, std::size_t count) override
    {
        if (const int error = m_writer.write(buffer, count); error != 0)
            throw EWriteError(translate(L"Failed to write to stream: ") + SystemErrorText(error), error);
        // Counted only after the writer accepted the block, so size and position exclude a failed
        // write.
        m_written += static_cast<std::int64_t>(count);
    }
    std::int64_t size() const override { return m_written; }
    std::int64_t position() const override { return m_written; }

private:
    AtomicFileWriter& m_writer;
    std::int64_t m_written = 0;
};

} // namespace

int XmlArchiveSave::openFile()
{
    return m_writer.open(m_target);
}

bool XmlArchiveSave::savesAtDestruction() noexcept
{
    if (m_started)
        return false;
    // Compares counts instead of testing for any exception: with 1 in flight at the start and 1
    // now, the archive still saves; with 2, it is being unwound and discards.
    if (std::uncaught_exceptions() > m_uncaughtAtStart) {
        m_started = true;
        m_writer.discard();
        return false;
    }
    return true;
}

void XmlArchiveSave::writeFile(const std::function<void(TStream&)>& produce)
{
    // A writer already opened through openFile is used as it is.
    int error = m_writer.isOpen() ? 0 : m_writer.open(m_target);
    if (error == 0) {
        try {
            AtomicFileStream stream(m_writer);
            produce(stream);
        } catch (const EStreamError& e) {
            // A stream error carrying code 0 would otherwise pass for success and commit a partial
            // file.
            error = e.code() != 0 ? e.code() : EIO;
        } catch (...) {
            m_writer.discard();
            throw;
        }
    }
    if (error == 0)
        error = m_writer.commit();
    if (error != 0) {
        m_writer.discard();
        throw ArchiveWriteFailException(translate(L"Failed writing to file") + L"\n" + m_target + L"\n" +
                                        SystemErrorText(error));
    }
}

} // namespace kelm
