/*
 * Stores a channel's computed limits and peak entries in one file per channel, and reads them back
 * so they need not be computed again. Saving builds the whole file in memory as little-endian
 * numbers, and loading reads the fields in the same order, so a change to one side needs the same
 * change to the other. A stored file counts only while the log's modification time and the digest
 * of the channel's settings both match. Both directions take the channel's lock first and the peak
 * lock inside it. Loading hands the limits to setLimits only after both locks are released.
 */
#include "logdata/vlx_limitscache.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatasource.h"

#include "base/kelm_codepage.h"
#include "codec/kelm_digest.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlx {

namespace {

constexpr std::uint32_t kStampSize = 8;
constexpr std::uint32_t kMaxEntries = 0x7FFFFF;
constexpr std::uint32_t kMaxIdentity = 4096;
// A channel file name of 200 bytes grows to 207 with the temporary suffix used while saving, still
// below the usual limit of 255 bytes.
constexpr std::size_t kMaxNameBytes = 200;
// Stamp 8, stamp size 4, identity length 4, four doubles 32, decimals 4, entry count 4 and bucket
// width 4. With an identity of 40 bytes and 1000 entries of 8 bytes, the file must be 60 + 40 +
// 8000 = 8100 bytes. A new field must be added here too, or loading refuses every file.
constexpr std::uint64_t kFixedBytes = 60;   // everything but the identity and the entries
constexpr std::uint64_t kBatch = 1024;

// Owner only: other users have no business reading which logs this one opened.
void makePrivate(const kelm::String& folder)
{
    ::chmod(kelm::systemPath(folder).c_str(), S_IRWXU);
}

// Shifting fixes the byte order whatever the host's own: 0x12345678 is written as 78 56 34 12.
void putU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The bit pattern is stored, not a text, so NaN, infinities and negative zero come back unchanged.
void putF64(std::string& out, double value)
{
    putU64(out, std::bit_cast<std::uint64_t>(value));
}

// Reads little-endian numbers from a buffer without ever passing its end.
class Reader
{
public:
    // Only a reference is kept, so the string must outlive the reader and keep its size.
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool u32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!take(4, wide))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool u64(std::uint64_t& value) { return take(8, value); }
    bool f64(double& value)
    {
        std::uint64_t bits = 0;
        if (!take(8, bits))
            return false;
        value = std::bit_cast<double>(bits);
        return true;
    }
    bool f32(float& value)
    {
        std::uint32_t bits = 0;
        if (!u32(bits))
            return false;
        value = std::bit_cast<float>(bits);
        return true;
    }
    bool bytes(std::size_t count, std::string& out)
    {
        // Written as a subtraction because m_at never exceeds the size; m_at + count could wrap
        // around for a huge count and pass the test.
        if (m_bytes.size() - m_at < count)
            return false;
        out.assign(m_bytes, m_at, count);
        m_at += count;
        return true;
    }

private:
    // A failed read leaves both the position and the value as they were. The count must not exceed
    // 8, or the shift would leave the 64 bits.
    bool take(int count, std::uint64_t& value)
    {
        if (m_bytes.size() - m_at < static_cast<std::size_t>(count))
            return false;
        value = 0;
        // The step through unsigned char matters where char is signed: a byte of 0xFF would
        // otherwise widen to all ones and overwrite the higher bytes.
        for (int i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += static_cast<std::size_t>(count);
        return true;
    }

    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// The settings hold the display range, which the limits themselves set, and the time the
// information was made: the identity leaves both out, or every stored limit and every new
// information would make the file foreign.
std::string identityOf(const LogChannelInfo& info)
{
    // Changes are made to a clone, as the channel's own information must keep its range and time.
    const auto definition = LogChannelInfo::clone(info);
    definition->minimum = 0.0;
    definition->maximum = 0.0;
    definition->cacheTime = 0;
    const kelm::String digest = definition->settingsDigest();
    const std::wstring wide = digest.ToStdWstring();
    return kelm::ToAnsi(wide.data(), wide.size());
}

// The size is checked before the buffer is made, so an oversized file costs no memory. A failed
// tellg gives -1 and is refused, and a file that shrinks before the read ends leaves the stream
// failed, which returns false.
bool readWholeFile(const kelm::String& path, std::string& out)
{
    std::ifstream in(kelm::systemPath(path), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The largest file a valid header can describe.
    if (size < 0 || static_cast<std::uint64_t>(size) > kFixedBytes + kMaxIdentity + 8ull * kMaxEntries)
        return false;
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), size);
    return static_cast<bool>(in);
}

// The cache folder of the channel's log; empty without a source or a path.
kelm::String folderOf(const LogChannel& channel)
{
    const auto source = channel.holdSource();
    return source ? logCacheFolder(source->filePath()) : kelm::String();
}

} // namespace

// Hashing the whole path keeps two logs of the same name in different folders apart. Each call
// with a path creates the folders and narrows their permissions again, even when the caller only
// wants to look for a file.
kelm::String logCacheFolder(const kelm::String& logPath)
{
    if (logPath.empty())
        return {};
    kelm::GostHash hash;
    for (const wchar_t unit : logPath.ToStdWstring()) {
        // UTF-16LE code units: a character beyond the first plane is its surrogate pair.
        const auto code = static_cast<std::uint32_t>(unit);
        auto put = [&hash](std::uint32_t u) {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
            hash.update(bytes, 2);
        };
        // For example 0x1F600 leaves 0xF600 after the subtraction; its upper bits give 0xD83D and
        // its lower ten bits 0xDE00.
        if (code > 0xFFFF) {
            const std::uint32_t v = code - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(code);
        }
    }
    const kelm::String root = kelm::JoinPath(kelm::StandardFolder(1, true), L"cache");
    const kelm::String folder =
        kelm::JoinPath(root, kelm::GostHash::toText(hash.final()) + L"-" + limitsCacheFileName(kelm::FileNameOf(logPath)));
    kelm::CreateDirectories(folder);
    makePrivate(root);
    makePrivate(folder);
    return folder;
}

kelm::String limitsCacheFileName(const kelm::String& channelName)
{
    static const std::wstring reserved = L"\"*/:<>?\\|";
    std::wstring name = channelName.ToStdWstring();
    for (wchar_t& c : name) {
        if (c < 0x20 || c == 0x7F || reserved.find(c) != std::wstring::npos)
            c = L'_';
    }
    // Cut to whole characters within the byte budget.
    std::size_t bytes = 0;
    // Counts the characters kept, while bytes counts their UTF-8 length. After 199 ASCII letters a
    // two-byte character would make 201, so the name ends at 199 bytes and no character is split.
    std::size_t keep = 0;
    for (; keep < name.size(); ++keep) {
        const auto code = static_cast<std::uint32_t>(name[keep]);
        const std::size_t width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + width > kMaxNameBytes)
            break;
        bytes += width;
    }
    name.resize(keep);
    if (name.empty() || name == L"." || name == L"..")
        return L"_";
    return kelm::String(name);
}

kelm::String LogChannel::channelCacheFile() const
{
    const kelm::String folder = folderOf(*this);
    if (folder.empty())
        return {};
    return kelm::JoinPath(folder, limitsCacheFileName(name()));
}

// Gives up silently when there is nothing to tie the file to: no source, information, log path or
// modification time. Channels with OwnRate are skipped here and in loading. Limits and peak data
// must be set before the call, since it writes what the channel holds at that moment.
void LogChannel::saveLimitsCache()
{
    const auto source = holdSource();   // let go after the lock: the source may end with it
    if (!source)
        return;
    const std::lock_guard lock(*this);
    const auto information = info();
    if (!information || information->hasFlag(LogChannelInfo::OwnRate))
        return;
    const kelm::String logPath = source->filePath();
    const std::uint64_t stamp = logPath.empty() ? 0 : kelm::FileModifiedTime(logPath);
    const kelm::String path = channelCacheFile();
    if (stamp == 0 || path.empty())
        return;

    std::string out;
    putU64(out, stamp);
    putU32(out, kStampSize);
    const std::string identity = identityOf(*information);
    putU32(out, static_cast<std::uint32_t>(identity.size()));
    out += identity;
    putF64(out, information->computedMinimum);
    putF64(out, information->computedMaximum);
    putF64(out, information->mean);
    putF64(out, information->deviation);
    putU32(out, static_cast<std::uint32_t>(information->decimals));
    {
        const std::lock_guard peak(m_peakLock);
        // Without a bucket width the entries have no meaning, so none are written. The cap is the
        // one loading checks, so a longer list is cut rather than producing a refused file.
        const std::uint64_t count =
            m_peakData->bucketWidth > 0 ? std::min<std::uint64_t>(m_peakData->entries.size(), kMaxEntries) : 0;
        putU32(out, static_cast<std::uint32_t>(count));
        putU32(out, static_cast<std::uint32_t>(m_peakData->bucketWidth));
        std::vector<PeakEntry> batch(kBatch);
        for (std::uint64_t first = 0; first < count; first += kBatch) {
            const std::uint64_t wanted = std::min(kBatch, count - first);
            // The batch is reused, so without this reset an unwritten entry would be saved with
            // the value from the previous round.
            std::fill(batch.begin(), batch.end(), PeakEntry{});
            for (std::uint64_t i = 0; i < wanted;) {
                const std::uint64_t got = m_peakData->entries.read(first + i, batch.data() + i, wanted - i);
                i += got == 0 ? 1 : got;   // an unwritten entry keeps its NaN
            }
            for (std::uint64_t i = 0; i < wanted; ++i) {
                putU32(out, std::bit_cast<std::uint32_t>(batch[i].low));
                putU32(out, std::bit_cast<std::uint32_t>(batch[i].high));
            }
        }
    }

    // Written beside the target and renamed into place: a reader never sees half a file. The
    // temporary name holds a colon, which no channel's file name keeps, so it is never the
    // file of another channel, and it is unique, so two processes never share it.
    const std::string target = kelm::systemPath(path);
    std::string temporary = target + ":XXXXXX";
    // mkostemp replaces the X letters in the string itself, so the later rename and remove use the
    // real name. It creates the file readable and writable by its owner only, and the rename keeps
    // that.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return;
    bool written = true;
    // One write may take only part of the data, so the loop goes on from what was accepted. A
    // signal just repeats the call; a result of zero counts as failure, or the loop could spin
    // forever.
    for (std::size_t done = 0; done < out.size();) {
        const ::ssize_t now = ::write(descriptor, out.data() + done, out.size() - done);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(now);
    }
    // Some file systems report a failed write only on close, so its result decides too whether the
    // old file may be replaced.
    if (::close(descriptor) != 0)
        written = false;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0)
        std::remove(temporary.c_str());
}

// Every return of false comes before the channel is changed: values are gathered in locals and the
// peak data in a separate object.
bool LogChannel::loadLimitsCache()
{
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    std::int32_t decimals = 0;
    {
        const auto source = holdSource();   // let go after the lock: the source may end with it
        if (!source)
            return false;
        const std::lock_guard lock(*this);
        const auto information = info();
        if (!information || information->hasFlag(LogChannelInfo::OwnRate))
            return false;
        const kelm::String path = channelCacheFile();
        if (path.empty() || !kelm::PathExists(path))
            return false;
        const std::string target = kelm::systemPath(path);
        const kelm::String logPath = source->filePath();
        const std::uint64_t stamp = kelm::FileModifiedTime(logPath);
        if (stamp == 0) {
            std::remove(target.c_str());
            return false;
        }
        std::string bytes;
        if (!readWholeFile(path, bytes))
            return false;
        Reader reader(bytes);
        std::uint64_t fileStamp = 0;
        std::uint32_t stampSize = 0;
        if (!reader.u64(fileStamp) || !reader.u32(stampSize))
            return false;
        // A changed log makes the stored numbers useless, so the file is deleted. A differing
        // identity further down only refuses it and leaves it for the next save to replace.
        if (stampSize != kStampSize || fileStamp != stamp) {
            std::remove(target.c_str());
            return false;
        }
        std::uint32_t identityLength = 0;
        if (!reader.u32(identityLength) || identityLength > kMaxIdentity)
            return false;
        std::string identity;
        if (!reader.bytes(identityLength, identity) || identity != identityOf(*information))
            return false;
        std::uint32_t rawDecimals = 0;
        std::uint32_t count = 0;
        std::uint32_t width = 0;
        if (!reader.f64(minimum) || !reader.f64(maximum) || !reader.f64(mean) || !reader.f64(deviation)
            || !reader.u32(rawDecimals) || !reader.u32(count) || !reader.u32(width))
            return false;
        decimals = static_cast<std::int32_t>(rawDecimals);
        // The size must be exactly what the header describes before anything is allocated.
        if (count > kMaxEntries || bytes.size() != kFixedBytes + identityLength + 8ull * count)
            return false;
        auto peak = std::make_unique<PeakData>();
        // With no entries the stored width is ignored and the peak data stays in its default
        // state, which still replaces the channel's old data below.
        if (count != 0) {
            peak->bucketWidth = width;
            peak->entries.create(count);
            std::vector<PeakEntry> batch;
            batch.reserve(kBatch);
            for (std::uint64_t first = 0; first < count; first += kBatch) {
                batch.clear();
                const std::uint64_t wanted = std::min<std::uint64_t>(kBatch, count - first);
                for (std::uint64_t i = 0; i < wanted; ++i) {
                    PeakEntry entry;
                    if (!reader.f32(entry.low) || !reader.f32(entry.high))
                        return false;
                    batch.push_back(entry);
                }
                peak->entries.write(first, batch.data(), wanted);
            }
        }
        {
            const std::lock_guard guard(m_peakLock);
            // The generation continues from the data being replaced instead of starting over.
            // After the swap, peak holds the old data, which is freed once the peak lock is
            // released.
            peak->generation = m_peakData->generation + 1;
            m_peakData.swap(peak);
        }
    }
    // The file's two bounds are put in order first, so a stored pair of 9 and 2 arrives as 2 and
    // 9.
    setLimits(std::min(minimum, maximum), std::max(minimum, maximum), mean, deviation, decimals, true);
    return true;
}

} // namespace vlx
