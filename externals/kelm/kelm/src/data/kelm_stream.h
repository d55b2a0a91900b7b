// kelm::TStream: a random-access byte stream whose reads and writes move exactly the asked
// number of bytes or throw a stream error (EReadError, EWriteError); there are no partial counts.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelm {

class TStream
{
public:
    // Seek origins.
    static constexpr int FromBeginning = 0;
    static constexpr int FromCurrent = 1;
    static constexpr int FromEnd = 2;

    TStream() = default;
    virtual ~TStream() = default;

    // False, position unchanged, when the target lies before 0 or past the end.
    virtual bool seek(std::int64_t offset, int origin) = 0;
    virtual void read(void* buffer, std::size_t count) = 0;
    virtual void write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t size() const = 0;
    virtual std::int64_t position() const = 0;
    virtual void flush() {}
    virtual bool isOpen() const { return true; }
    virtual void close() {}
    // An independent stream over the same data; throws "Stream clone not implemented".
    virtual std::unique_ptr<TStream> clone() const;

    // Moves count bytes from source to this stream through one 8 KiB buffer.
    void copyFrom(TStream& source, std::uint64_t count);
    void writeZeros(std::uint64_t count);
    // Throws EReadError code 38 before reading anything when count runs past the end.
    void readString(std::string& out, std::uint32_t count);

    // One value of 1, 2, 4 or 8 bytes in the machine's (little-endian) order.
    template <typename T>
    T readValue()
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        T value{};
        read(&value, sizeof value);
        return value;
    }
    template <typename T>
    void writeValue(T value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        write(&value, sizeof value);
    }
    void writeBigEndian16(std::uint16_t value);

protected:
    TStream(const TStream&) = default;
    TStream& operator=(const TStream&) = default;
};

// The host program's name of the stream interface.
using Stream = TStream;

// Over caller memory that outlives the stream; writes throw EWriteError code 19.
class TConstMemRefStream : public TStream
{
public:
    TConstMemRefStream(const void* data, std::int64_t size);

    bool seek(std::int64_t offset, int origin) override;
    void read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::int64_t size() const override { return m_size; }
    std::int64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

private:
    const std::uint8_t* m_data;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

// Over caller memory of fixed capacity; a write past its end throws code 38 and writes nothing.
class TMemRefStream : public TStream
{
public:
    TMemRefStream(void* data, std::int64_t size);

    bool seek(std::int64_t offset, int origin) override;
    void read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::int64_t size() const override { return m_size; }
    std::int64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

private:
    std::uint8_t* m_data;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

// Longest content of the growable streams; a write ending beyond it throws std::domain_error
// "Resize of buffer exceeds size limit" and changes nothing.
inline constexpr std::int64_t MaxGrowableStreamSize = 0xFFFFFF;

// Owned bytes that grow as written.
class TDynamicMemStream : public TStream
{
public:
    TDynamicMemStream() = default;

    bool seek(std::int64_t offset, int origin) override;
    void read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::int64_t size() const override { return static_cast<std::int64_t>(m_buffer.size()); }
    std::int64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

    const std::uint8_t* data() const { return m_buffer.data(); }
    const std::vector<std::uint8_t>& buffer() const { return m_buffer; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_position = 0;
};

// Owned narrow string that grows as written; take the bytes out with takeString().
class TStdStringStream : public TStream
{
public:
    TStdStringStream() = default;

    bool seek(std::int64_t offset, int origin) override;
    void read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::int64_t size() const override { return static_cast<std::int64_t>(m_string.size()); }
    std::int64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

    const std::string& string() const { return m_string; }
    // Moves the bytes out; the stream is left empty at position 0.
    std::string takeString();

private:
    std::string m_string;
    std::int64_t m_position = 0;
};

} // namespace kelm
