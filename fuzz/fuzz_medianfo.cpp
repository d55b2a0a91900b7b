// A removable-media display's marker file of any bytes: the reader never fails, reads the same
// record twice, and the record written back as a marker (its name on the first line, then
// one "key:value" line per member, with CR LF line ends as a display on a FAT medium writes
// them) reads back as the same record. The file reader gives what the text reader gives of the
// file's first 64 KiB.
#include "fuzz_support.h"

#include "media/display_medianfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

bool sameRecord(const Display::MediaNfo& a, const Display::MediaNfo& b)
{
    Display::MediaNfo left = a;
    Display::MediaNfo right = b;
    left.odometer = right.odometer = 0.0;
    return left == right && sameNumber(a.odometer, b.odometer);
}

std::string describe(const Display::MediaNfo& nfo)
{
    return "name " + fuzz::hex(nfo.name.toUtf8()) + " version " + fuzz::hex(nfo.version.toUtf8()) + " serial " +
           fuzz::hex(nfo.serial.toUtf8()) + " odometer " + std::to_string(nfo.odometer);
}

std::string written(const Display::MediaNfo& nfo)
{
    char odometer[64];
    std::snprintf(odometer, sizeof odometer, "%.17g", nfo.odometer);
    std::string text = nfo.name.toUtf8() + "\r\n";
    const auto line = [&text](const char* key, const std::string& value) { text += std::string(key) + ":" + value + "\r\n"; };
    line("version", nfo.version.toUtf8());
    line("serial", nfo.serial.toUtf8());
    line("boot", nfo.boot.toUtf8());
    line("logging_version", std::to_string(nfo.loggingVersion));
    line("page_size", std::to_string(nfo.pageSize));
    line("ecc_size", std::to_string(nfo.eccSize));
    line("life_timer", std::to_string(nfo.lifeTimer));
    line("odometer", odometer);
    if (nfo.hasVectorFont)
        line("vectorfont", nfo.vectorFont ? "1" : "0");
    line("oem_serial", nfo.oemSerial.toUtf8());
    return text;
}

// One file for the run, removed at its end.
struct ScratchFile
{
    ScratchFile()
    {
        const int fd = ::mkstemp(path.data());
        if (fd >= 0)
            ::close(fd);
    }
    ~ScratchFile() { ::unlink(path.c_str()); }
    std::string path = "/tmp/fuzz-medianfo-XXXXXX";
};

const std::string& scratchFile()
{
    static const ScratchFile file;
    return file.path;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("VZVE9\nversion:03X04\nserial:1234\nboot:01B02\nlogging_version:3\npage_size:2048\n"
                      "ecc_size:64\nlife_timer:77\nodometer:12.5\nvectorfont:no\noem_serial:99\n"),
        fuzz::bytesOf("PX4-68\r\nVERSION:01X03\r\n version :x\r\nodometer: 1234.5\r\nvectorfont: yes\r\n"),
        fuzz::bytesOf("A\xff" "B\nserial:\xc3\npage_size:99999999999\nodometer:nan\nvectorfont:maybe"),
        fuzz::bytesOf("\n\n\nboot:\x00\x01:\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const Display::MediaNfo nfo = Display::parseMediaNfo(text, size);
    FUZZ_CHECK(sameRecord(nfo, Display::parseMediaNfo(text, size)), "two readings differ: " + fuzz::hex(std::string_view(text, size)));

    const std::string again = written(nfo);
    // The written form of a record read from 64 KiB may be longer (U+FFFD takes three bytes).
    if (again.size() <= Display::MediaNfoReadLimit) {
        const Display::MediaNfo back = Display::parseMediaNfo(again.data(), again.size());
        FUZZ_CHECK(sameRecord(nfo, back), "written back it reads " + describe(back) + " for " + describe(nfo));
    }

    // Small inputs also through a file: the same record.
    if (size <= 4096) {
        std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc).write(text, static_cast<std::streamsize>(size));
        FUZZ_CHECK(sameRecord(nfo, Display::readMediaNfo(kelm::String::fromUtf8(scratchFile()))),
                   "the file reads otherwise than its text: " + fuzz::hex(std::string_view(text, size)));
    }
    return 0;
}
