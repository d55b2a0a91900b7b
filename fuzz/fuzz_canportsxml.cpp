// The body of one "can_ports" element, placed into a minimal file of a two-port CAN FD display:
// the import ends in the archive's parse error or in a report, never in a crash. When a setup
// comes back, its export imports without errors and exports as the same file again.
#include "fuzz_setupxml.h"

#include "catalogue/setup_displaytypes.h"

#include <string>

namespace {

constexpr std::uint16_t CanFdDisplay = 21;

std::string fileAround(std::string_view body)
{
    const DisplayTypeEntry* entry = findDisplayType(CanFdDisplay);
    const std::string model = entry ? entry->model.toUtf8() : std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<display_setup type=\"" + model +
           "\">\n<can_ports>" + std::string(body) + "</can_ports>\n</display_setup>\n";
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const std::string full = "<id>#123</id><can_fd>1</can_fd><bit>100</bit><length>64</length>"
                             "<dbc_type>double</dbc_type><endian>lsb_first</endian><signed>1</signed>"
                             "<factor>0.5</factor><offset>-40</offset><units>C</units><comment>c</comment>"
                             "<canmask>1</canmask><bytemask>3</bytemask><comcodex>9</comcodex>"
                             "<initial_value>2.5</initial_value><multiplex_mode>Index</multiplex_mode>"
                             "<multiplex_index>4</multiplex_index>";
    return {
        fuzz::bytesOf("<can_port><index>0</index><bitrate>500k</bitrate><termination_resistor>1"
                      "</termination_resistor><canfd_data_bitrate>2000000</canfd_data_bitrate>"
                      "<can_status_tx_id>#00000456</can_status_tx_id><can_channels><can_channel><name>A</name>" +
                      full +
                      "</can_channel><can_channel><name>M</name><id>#123</id><multiplex_mode>Multiplexor"
                      "</multiplex_mode><multiplex_index>0</multiplex_index></can_channel></can_channels>"
                      "</can_port>"),
        fuzz::bytesOf("<can_port><index>1</index><bitrate>1M</bitrate><can_channels><can_channel predefined=\"1\">"
                      "<name>B</name><protected>1</protected></can_channel><can_channel><name>C</name>"
                      "<id>#7FF</id><bit>8</bit><length>16</length><dbc_type>unsigned</dbc_type></can_channel>"
                      "</can_channels></can_port>"),
        fuzz::bytesOf("<can_port><index>0</index><bitrate>?3</bitrate><obdii>1</obdii><vivur>1</vivur>"
                      "<dataset>3</dataset><can_channels><can_channel><name>D</name><mode>2</mode><pid>300</pid>"
                      "<size>2</size></can_channel></can_channels></can_port>"),
        // A name with NULs in it, which the setup keeps up to the first.
        fuzz::bytesOf("<can_port><index>0</index><bitrate>?3</bitrate><obdii>1</obdii><vivur>1</vivur>"
                      "<dataset>3</dataset><can_channels><can_channel><name>" +
                      std::string("D\0\0\0\0\0\0\0\0", 9) +
                      "</name><mode>2</mode><pid>300</pid><size>2</size></can_channel><can_channel><name>" +
                      std::string("Oil_raw\0", 8) + "</name><id>#123</id></can_channel></can_channels></can_port>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::installSetupXmlCompanions();
    const std::string text = fileAround(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::checkSetupXmlRoundTrip(text);
    return 0;
}
