// The shared object itself, as the host program loads it.
#include "simplugin_abi.h"
#include "vzve9_dialpage.h"
#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"
#include "vzve9_sumpage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <elf.h>

namespace {

const char* const PluginPath = VZVE9_PLUGIN_PATH;

std::vector<char> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
T at(const std::vector<char>& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    else
        ADD_FAILURE() << "read past the end of the file at " << offset;
    return value;
}

struct DynamicTable
{
    std::set<std::string> defined;   // global and weak symbols the object exports
    std::set<std::string> needed;    // the libraries it names
};

// The dynamic symbols and the needed libraries of a 64-bit ELF file.
DynamicTable readDynamicTable(const std::vector<char>& bytes)
{
    DynamicTable table;
    const auto header = at<Elf64_Ehdr>(bytes, 0);
    EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    std::vector<Elf64_Shdr> sections;
    for (int i = 0; i < header.e_shnum; ++i)
        sections.push_back(at<Elf64_Shdr>(bytes, header.e_shoff + std::size_t(i) * header.e_shentsize));
    auto text = [&](const Elf64_Shdr& strings, std::size_t index) {
        std::string out;
        for (std::size_t p = strings.sh_offset + index; p < bytes.size() && bytes[p]; ++p)
            out += bytes[p];
        return out;
    };
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type == SHT_DYNSYM) {
            const Elf64_Shdr& strings = sections.at(section.sh_link);
            for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= section.sh_size; off += sizeof(Elf64_Sym)) {
                const auto symbol = at<Elf64_Sym>(bytes, section.sh_offset + off);
                const int binding = ELF64_ST_BIND(symbol.st_info);
                if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK)
                    && ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT)
                    table.defined.insert(text(strings, symbol.st_name));
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            const Elf64_Shdr& strings = sections.at(section.sh_link);
            for (std::size_t off = 0; off + sizeof(Elf64_Dyn) <= section.sh_size; off += sizeof(Elf64_Dyn)) {
                const auto entry = at<Elf64_Dyn>(bytes, section.sh_offset + off);
                if (entry.d_tag == DT_NEEDED)
                    table.needed.insert(text(strings, entry.d_un.d_val));
            }
        }
    }
    return table;
}

TEST(PluginModule, LivesInTheSimulatorFolderUnderItsName)
{
    const std::string path = PluginPath;
    EXPECT_TRUE(path.ends_with("/bin/sim/VZVE9.10x43.so")) << path;
}

TEST(PluginModule, ExportsOnlyItsTwoFunctionsAndNeedsOnlyTheRunTimesFreeTypeAndLibpng)
{
    const DynamicTable table = readDynamicTable(fileBytes(PluginPath));
    EXPECT_EQ(table.defined, (std::set<std::string>{"SIM_simulator_init", "SIM_simulator_close"}));
    // The C and C++ run-times, FreeType (AGG is linked in), libpng with its zlib for the
    // setup's pictures, and the sanitizers' run-times in a sanitizer build.
    const std::set<std::string> allowed = {"libc.so.6",        "libm.so.6",      "libstdc++.so.6", "libgcc_s.so.1",
                                           "libfreetype.so.6", "libpng16.so.16", "libz.so.1",      "libasan.so.8",
                                           "libubsan.so.1",    "libtsan.so.2"};
    for (const std::string& library : table.needed)
        EXPECT_TRUE(allowed.count(library)) << library;
    EXPECT_TRUE(table.needed.count("libc.so.6"));
    EXPECT_TRUE(table.needed.count("libfreetype.so.6"));
    EXPECT_TRUE(table.needed.count("libpng16.so.16"));
}

class LoadedPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        m_library = dlopen(PluginPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        init = reinterpret_cast<SimSimulatorInitFunction>(dlsym(m_library, SimSimulatorInitSymbol));
        close = reinterpret_cast<SimSimulatorCloseFunction>(dlsym(m_library, SimSimulatorCloseSymbol));
        ASSERT_NE(init, nullptr);
        ASSERT_NE(close, nullptr);
    }

    void TearDown() override { unload(); }

    // The library unloaded now, its static objects destroyed.
    void unload()
    {
        if (m_library)
            dlclose(m_library);
        m_library = nullptr;
    }

    SimSimulatorInitFunction init = nullptr;
    SimSimulatorCloseFunction close = nullptr;

private:
    void* m_library = nullptr;
};

TEST_F(LoadedPlugin, BootsAndPresentsTheFirstFrame)
{
    FakeRigHost fake;
    SimPlugin* plugin = init(fake.host());
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->vtbl->get_name(plugin), "VARKO ZVE9");
    ASSERT_TRUE(plugin->vtbl->start(plugin));
    plugin->vtbl->update(plugin);
    ASSERT_EQ(fake.presents(), 1u);

    // The first draw replaced the splash with the status text of a missing setup.
    bool yellow = false;
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            ASSERT_EQ(fake.pixel(x, y) >> 24, 0xFFu) << x << "," << y;
            if (fake.pixel(x, y) == 0xFFFFFF00u) {
                yellow = true;
                ASSERT_TRUE(y >= 64 && y <= 77 && x >= 348 && x <= 451) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(yellow);

    // A second Start boots again; the sanitizer's leak check at exit sees what the first left.
    ASSERT_TRUE(plugin->vtbl->start(plugin));
    plugin->vtbl->tick(plugin);
    plugin->vtbl->update(plugin);
    EXPECT_EQ(fake.presents(), 2u);
    close();
}

TEST_F(LoadedPlugin, OneHostAtATime)
{
    FakeRigHost first, second;
    SimPlugin* plugin = init(first.host());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(init(second.host()), nullptr);
    ASSERT_TRUE(plugin->vtbl->start(plugin));
    plugin->vtbl->update(plugin);
    EXPECT_EQ(first.presents(), 1u);
    EXPECT_EQ(second.presents(), 0u);
    close();
    EXPECT_EQ(init(second.host()), plugin);
    // The draw machine presents in the first of every three updates.
    for (int i = 0; i < 3; ++i)
        plugin->vtbl->update(plugin);
    EXPECT_EQ(second.presents(), 1u);
    close();
}

// A host may unload the library without closing it first: the firmware's managers then go with
// the library's static objects, and their pictures with them, in an order that works.
TEST_F(LoadedPlugin, UnloadingARunningFirmwareTearsItsPicturesDown)
{
    FakeRigHost fake;
    const setupimage::Bytes face = sumpage::readFile(VZVE9_DEJAVU_SANS);
    ASSERT_FALSE(face.empty());
    setupimage::placeBytes(fake, dialpage::image(face));
    SimPlugin* plugin = init(fake.host());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->vtbl->start(plugin));
    for (int i = 0; i < 3; ++i)
        plugin->vtbl->update(plugin);
    EXPECT_GE(fake.presents(), 1u);
    unload();
}

TEST_F(LoadedPlugin, CanNotificationBeforeBootAnswersZero)
{
    FakeRigHost fake;
    SimPlugin* plugin = init(fake.host());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->vtbl->can_rx_isr(plugin, 0, 0x123), 0);
    IoctlRequest request{IoctlOpRead, IOCTL_PAGE_SIZE, {0, 0}};
    EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &request));
    EXPECT_EQ(request.value[0], 2048u);
    close();
}

}   // namespace
