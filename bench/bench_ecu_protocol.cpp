// ECU protocol messages: encoding and decoding of compact reads, extended writes (with their
// XOR byte) and long reads, and the three message checks over 64-byte messages. Goal for each:
// at least 1 000 000 messages per second in a release build (items_per_second).
#include "comms/kelmcom_messagecheck.h"
#include "comms/kelmcom_protocol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using kelmcom::ProtocolCommand;
using kelmcom::ProtocolSettings;

ProtocolCommand compactRead()
{
    ProtocolCommand command;
    command.type = ProtocolCommand::Read;
    command.address = 0x1234;
    command.size = 2;
    return command;
}

ProtocolCommand extendedWrite()
{
    ProtocolCommand command;
    command.type = ProtocolCommand::Write;
    command.address = 0xABCD;
    command.size = 4;
    command.data = {1, 2, 3, 4};
    return command;
}

ProtocolCommand longRead()
{
    ProtocolCommand command;
    command.type = ProtocolCommand::LongRead;
    command.address = 0x00012345;
    command.size = 4;
    command.parameter = std::uint32_t{2};
    return command;
}

void encodeMessages(benchmark::State& state, const ProtocolCommand& command)
{
    const ProtocolSettings& settings = ProtocolSettings::ofId(ProtocolSettings::KelmExtendedId);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        settings.protocol->encode(settings, out, command);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void decodeMessages(benchmark::State& state, const ProtocolCommand& command)
{
    const ProtocolSettings& settings = ProtocolSettings::ofId(ProtocolSettings::KelmExtendedId);
    std::vector<std::uint8_t> wire;
    settings.protocol->encode(settings, wire, command);
    ProtocolCommand decoded;
    std::vector<std::uint8_t> data;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.protocol->decode(settings, wire, &decoded, &data));
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EcuProtocol_EncodeCompactRead(benchmark::State& state) { encodeMessages(state, compactRead()); }
void BM_EcuProtocol_DecodeCompactRead(benchmark::State& state) { decodeMessages(state, compactRead()); }
void BM_EcuProtocol_EncodeExtendedWrite(benchmark::State& state) { encodeMessages(state, extendedWrite()); }
void BM_EcuProtocol_DecodeExtendedWrite(benchmark::State& state) { decodeMessages(state, extendedWrite()); }
void BM_EcuProtocol_EncodeLongRead(benchmark::State& state) { encodeMessages(state, longRead()); }
void BM_EcuProtocol_DecodeLongRead(benchmark::State& state) { decodeMessages(state, longRead()); }

// A 64-byte message whose check bytes the option's check accepts.
std::vector<std::uint8_t> checkedMessage(int option)
{
    std::vector<std::uint8_t> message;
    for (std::size_t i = 0; message.size() + kelmcom::checkByteCount(option) < 64; ++i)
        message.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    kelmcom::appendCheckBytes(option, message);
    return message;
}

void checkMessages(benchmark::State& state, int option)
{
    const std::vector<std::uint8_t> message = checkedMessage(option);
    const kelmcom::MessageCheck check = kelmcom::messageCheckOf(option);
    if (!check(message))
        state.SkipWithError("the message does not pass its check");
    for (auto _ : state)
        benchmark::DoNotOptimize(check(message));
    state.SetItemsProcessed(state.iterations());
}

void BM_EcuMessageCheck_Sum(benchmark::State& state) { checkMessages(state, 2); }
void BM_EcuMessageCheck_Crc8(benchmark::State& state) { checkMessages(state, 3); }
void BM_EcuMessageCheck_Crc16(benchmark::State& state) { checkMessages(state, 4); }

} // namespace

BENCHMARK(BM_EcuProtocol_EncodeCompactRead);
BENCHMARK(BM_EcuProtocol_DecodeCompactRead);
BENCHMARK(BM_EcuProtocol_EncodeExtendedWrite);
BENCHMARK(BM_EcuProtocol_DecodeExtendedWrite);
BENCHMARK(BM_EcuProtocol_EncodeLongRead);
BENCHMARK(BM_EcuProtocol_DecodeLongRead);
BENCHMARK(BM_EcuMessageCheck_Sum);
BENCHMARK(BM_EcuMessageCheck_Crc8);
BENCHMARK(BM_EcuMessageCheck_Crc16);
