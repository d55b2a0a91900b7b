// The marker file of a removable-media display: its keys and values as a display writes them,
// and files that are anything but a marker.

#include "media/display_medianfo.h"

#include "media/test_mediafixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using Display::MediaNfo;

// Data and length go in separately, so a NUL byte inside the text does not end it; the binary test
// below, whose very first byte is 0, depends on that.
MediaNfo parse(const std::string& text)
{
    return Display::parseMediaNfo(text.data(), text.size());
}

// A case starts from a default record and names only what its text changes. A member left out of
// expect is therefore claimed to keep its default, which is how the cases about ignored keys and
// bad numbers work.
struct ParseCase
{
    const char* what;
    std::string text;
    std::function<void(MediaNfo&)> expect;   // fills in the members the text sets
};

TEST(MediaNfo, KeysAndValuesAsTheDisplayWritesThem)
{
    const ParseCase cases[] = {
        {"every key", "VZVE9\nversion:03X04\nserial:1234\nboot:01B02\nlogging_version:3\npage_size:2048\n"
                      "ecc_size:64\nlife_timer:77\nodometer:12.5\nvectorfont:no\noem_serial:99\n",
         [](MediaNfo& n) {
             n.name = L"VZVE9";
             n.version = L"03X04";
             n.serial = L"1234";
             n.boot = L"01B02";
             n.loggingVersion = 3;
             n.pageSize = 2048;
             n.eccSize = 64;
             n.lifeTimer = 77;
             n.odometer = 12.5;
             // "no" still sets hasVectorFont: this flag says that the key was read, while
             // vectorFont holds the answer and stays false here.
             n.hasVectorFont = true;
             n.oemSerial = L"99";
         }},
        {"keys in any case", "M\nVERSION:2.1\nSerial:5", [](MediaNfo& n) {
             // The last line has no line end and is read all the same.
             n.name = L"M";
             n.version = L"2.1";
             n.serial = L"5";
         }},
        {"blanks around a key are part of it", "M\nversion :x\n version:y\nserial:1", [](MediaNfo& n) {
             // Neither "version " nor " version" matches the key, so version stays empty although
             // two lines seem to set it.
             n.name = L"M";
             n.serial = L"1";
         }},
        {"values trimmed, the rest after the first colon kept", "M\nversion:  a:b \t\nboot:", [](MediaNfo& n) {
             // The split is at the first colon only and then blanks and tabs go from both ends: "
             // a:b \t" becomes "a:b". The empty value of boot equals the default, so it is not
             // listed.
             n.name = L"M";
             n.version = L"a:b";
         }},
        {"odometer with a fraction", "M\nodometer: 1234.5", [](MediaNfo& n) {
             n.name = L"M";
             n.odometer = 1234.5;
         }},
        {"vectorfont yes sets both flags", "M\nvectorfont: yes", [](MediaNfo& n) {
             n.name = L"M";
             n.hasVectorFont = true;
             n.vectorFont = true;
         }},
        {"vectorfont as a number", "M\nvectorfont:7", [](MediaNfo& n) {
             n.name = L"M";
             // A number other than 0, here 7, counts as yes.
             n.hasVectorFont = true;
             n.vectorFont = true;
         }},
        {"vectorfont that is no answer: read, but no", "M\nvectorfont:maybe", [](MediaNfo& n) {
             n.name = L"M";
             n.hasVectorFont = true;
         }},
        {"a repeated key overwrites", "M\nversion:1\nversion:2\nvectorfont:y\nvectorfont:n", [](MediaNfo& n) {
             n.name = L"M";
             // The last line wins for flags too: "n" takes back the vectorFont that "y" had set,
             // while hasVectorFont stays true.
             n.version = L"2";
             n.hasVectorFont = true;
         }},
        {"unknown keys and lines without a colon skipped", "M\ncolour:red\njust text\n\nserial:8", [](MediaNfo& n) {
             // Skipped lines, the empty one included, do not end the parsing: serial stands behind
             // them and is still found.
             n.name = L"M";
             n.serial = L"8";
         }},
        {"numbers that do not convert are 0", "M\npage_size:12a\necc_size:-\nlife_timer:99999999999\nodometer:far",
         [](MediaNfo& n) { n.name = L"M"; }},
        {"a later bad number clears an earlier one", "M\npage_size:512\npage_size:x", [](MediaNfo& n) { n.name = L"M"; }},
        {"the first line is the name, whole, even with a colon", "  Model: X \nversion:1", [](MediaNfo& n) {
             // Unlike a value the name is not trimmed, so two blanks in front and one behind
             // remain.
             n.name = L"  Model: X ";
             n.version = L"1";
         }},
        {"CR LF line ends", "PX4-68\r\nversion:01X03\r\nserial:42\r\n", [](MediaNfo& n) {
             // The CR belongs to the line end and must not stay in the name, which no trimming
             // would remove.
             n.name = L"PX4-68";
             n.version = L"01X03";
             n.serial = L"42";
         }},
        {"no line end at all", "VZVE9", [](MediaNfo& n) { n.name = L"VZVE9"; }},
        {"empty first line", "\nversion:1", [](MediaNfo& n) { n.version = L"1"; }},
        {"nothing", "", [](MediaNfo&) {}},
        {"invalid UTF-8 decoded with U+FFFD", "A\xff" "B\nserial:\xc3", [](MediaNfo& n) {
             n.name = L"A\uFFFDB";
             n.serial = L"\uFFFD";
         }},
    };
    for (const ParseCase& c : cases) {
        MediaNfo expected;
        c.expect(expected);
        EXPECT_EQ(parse(c.text), expected) << c.what;
    }
}

TEST(MediaNfo, BinaryBytesNeverFail)
{
    std::string bytes;
    // 131 is odd, so its multiples run through all 256 byte values before they repeat: 0, 131, 6
    // and so on, 16 rounds in 4096 bytes.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(static_cast<char>((i * 131) & 0xFF));
    const MediaNfo nfo = parse(bytes);
    // Whatever it makes of them, the same bytes make the same record.
    EXPECT_EQ(nfo, parse(bytes));
}

TEST(MediaNfoFile, ReadsTheMarkerOfADrive)
{
    const displaytest::DriveFolder drive;
    drive.put("ksm.nfo", "VZVE9\r\nversion:03X04\r\nvectorfont:yes\r\n");
    const MediaNfo nfo = Display::readMediaNfo(drive.root() + L"/ksm.nfo");
    EXPECT_EQ(nfo.name, L"VZVE9");
    EXPECT_EQ(nfo.version, L"03X04");
    EXPECT_TRUE(nfo.vectorFont);
}

TEST(MediaNfoFile, WhatIsNoReadableFileGivesTheEmptyRecord)
{
    const displaytest::DriveFolder drive;
    std::filesystem::create_directory(drive.path() / "folder");
    // Opening a FIFO for reading normally blocks until a writer comes. The assertion matters
    // because without the FIFO this case would only repeat the missing file.
    ASSERT_EQ(::mkfifo((drive.path() / "fifo").c_str(), 0600), 0);
    // A FIFO nobody writes to must not hold the reader.
    for (const char* name : {"missing", "folder", "fifo"})
        EXPECT_EQ(Display::readMediaNfo(drive.root() + L"/" + kelm::String::fromUtf8(name)), MediaNfo{}) << name;
}

TEST(MediaNfoFile, LooksNoFurtherThanTheFirst64KiB)
{
    const displaytest::DriveFolder drive;
    // A line reaching past the limit, then a key behind it; and a 100 MB file, sparse.
    std::string text = "VZVE9\nserial:1\nboot:" + std::string(Display::MediaNfoReadLimit, 'b') + "\nversion:2\n";
    // The three parts before the b's take 6 + 9 + 5 = 20 bytes, so the limit falls inside the boot
    // value and the version line lies wholly behind it.
    drive.put("ksm.nfo", text);
    const MediaNfo nfo = Display::readMediaNfo(drive.root() + L"/ksm.nfo");
    EXPECT_EQ(nfo.serial, L"1");
    EXPECT_EQ(nfo.version, L"");
    // The cut value is kept, not dropped: it holds the limit less the 20 bytes in front of it.
    EXPECT_EQ(nfo.boot.size(), Display::MediaNfoReadLimit - std::string("VZVE9\nserial:1\nboot:").size());

    drive.put("big.nfo", "VZVE9\nserial:2\n");
    // Growing the file fills it with zero bytes after the first 15. The serial line is closed by
    // its line end, so none of them gets into its value.
    std::filesystem::resize_file(drive.path() / "big.nfo", 100u * 1024 * 1024);
    const MediaNfo big = Display::readMediaNfo(drive.root() + L"/big.nfo");
    EXPECT_EQ(big.name, L"VZVE9");
    EXPECT_EQ(big.serial, L"2");
}

} // namespace
