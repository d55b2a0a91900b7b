// The vehicle's ECUs as the simulated firmware asks them over OBDII: single-frame mode 01
// requests on a bus are answered from channel values, as ECUs answer under ISO 15765-4.
//
//   request:  byte 0 the length n (2 to 7), byte 1 the mode 0x01, bytes 2 .. n the PIDs
//   supported-PIDs answer (PID a multiple of 0x20):  06 41 PID b0 b1 b2 b3 55
//   value answer:  (J1979 length + 2) 41 PID, then the values the PID's signals encode
//
// Functional requests go to 0x7DF or, extended, 0x18DB33F1 and reach every ECU; a physical
// request reaches the ECU of its identifier, and only ECUs of the setup answer. An ECU at 0x7E0 answers on 0x7E8; an extended
// one with the two low bytes of its identifier swapped.
//
// GUI thread only.
#pragma once

#include "can/setup_candbcdata.h"

#include "simlink_protocol.h"

#include "core/kelm_guardedobject.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class SetupChannel;

class SimObdResponder
{
public:
    static constexpr std::size_t QueueSize = 1024;
    static constexpr std::uint8_t CurrentDataMode = 0x01;
    static constexpr std::uint8_t AnswerMode = 0x41;
    static constexpr std::uint32_t FunctionalStandardId = 0x7DF;
    static constexpr std::uint32_t FunctionalExtendedId = 0x18DB33F1;
    // PIDs from here on are never answered with a value.
    static constexpr std::uint8_t FirstUnansweredPid = 0x8C;
    // Values of this many bytes or more do not fit a single frame's answer.
    static constexpr std::uint8_t MaxValueLength = 6;

    struct Signal
    {
        CanDbcData layout;
        kelm::GuardedPtr<SetupChannel> channel;
    };
    struct Entry
    {
        std::uint32_t ecu = 0;   // the ECU's request identifier, bit 29 for an extended one
        std::vector<Signal> signals;
    };

    // The channel's OBDII signal (its source's PID, identifier and layout); nothing when its
    // source describes none.
    void addChannel(SetupChannel& channel);
    // A signal of the PID served by the ECU.
    void addSignal(std::uint8_t pid, std::uint32_t ecu, const Signal& signal);

    // A frame the firmware sent on the bus.
    void onFrame(const Message::CanFrame& frame);

    // The queued answers, oldest first; the queue is empty afterwards. Bus 0 in each: the bus
    // sets its own.
    std::vector<Message::CanFrame> takeAnswers();
    std::size_t queuedAnswers() const { return m_count; }

    const std::vector<std::uint32_t>& ecus() const { return m_ecus; }
    const std::map<std::uint8_t, std::vector<Entry>>& entries() const { return m_entries; }

    // The J1979 data length of a mode 01 PID; 0 beyond the table.
    static std::uint8_t pidDataLength(std::uint8_t pid);
    // The identifier an ECU answers on.
    static std::uint32_t answerIdentifier(std::uint32_t ecu);
    static bool isFunctional(std::uint32_t identifier);

private:
    void answerSupported(std::uint8_t pid, std::uint32_t ecu);
    void answerValue(std::uint8_t pid, const Entry& entry);
    void queue(const Message::CanFrame& answer);

    std::map<std::uint8_t, std::vector<Entry>> m_entries;
    std::vector<std::uint32_t> m_ecus;
    // The ring of answers: when full, a new answer overwrites the oldest.
    std::array<Message::CanFrame, QueueSize> m_ring{};
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};
