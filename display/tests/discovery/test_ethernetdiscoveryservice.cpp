// Ethernet discovery on the loopback network: the pacing of broadcasts on a clock moved by
// hand, the answers kept and dropped with their signals, the departure of displays, address
// changes, the endpoint configurations, and the worker thread.

#include "discovery/display_ethernetdiscoveryservice.h"

#include "discovery/test_discoveryfixture.h"

#include "system/kelm_winapiexception.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using displaytest::answerBytes;
using displaytest::Datagram;
using displaytest::Host1;
using displaytest::Host2;
using displaytest::Host3;
using displaytest::ManualClock;
using displaytest::Responder;
using displaytest::SignalRecorder;
using kelm::EthernetDiscoveryService;
using testing::HasSubstr;
using namespace std::chrono_literals;

kelm::DiscoveryEndpoints endpointsTo(const Responder& responder, std::vector<std::uint32_t> adapters,
                                     std::uint32_t mask = 0xFF000000)
{
    kelm::DiscoveryEndpoints endpoints;
    endpoints.adapters = displaytest::loopbackAdapters(std::move(adapters), mask);
    endpoints.targetAddress = Host1;
    endpoints.targetPort = responder.port();
    return endpoints;
}

// A service without a thread, its worker's rounds run by the test at the times it sets.
class DiscoveryTest : public testing::Test
{
protected:
    std::unique_ptr<EthernetDiscoveryService> makeService(kelm::DiscoveryEndpoints endpoints)
    {
        auto service = std::make_unique<EthernetDiscoveryService>(std::move(endpoints), m_clock,
                                                                  EthernetDiscoveryService::Worker::Manual);
        m_recorder = std::make_unique<SignalRecorder>(*service);
        return service;
    }

    // Rounds at the time given: enough for every waiting answer to be taken in, then the GUI
    // thread's share.
    void runAt(EthernetDiscoveryService& service, std::uint32_t ms, int rounds = 3)
    {
        m_clock.set(ms);
        for (int i = 0; i < rounds; ++i)
            service.step();
        testsupport::runPendingEvents();
    }

    // Answers every request waiting at the responder with the bytes given.
    std::vector<Datagram> answerAll(const std::vector<std::uint8_t>& answer)
    {
        std::vector<Datagram> requests = m_responder.take();
        for (const Datagram& request : requests)
            m_responder.send(answer, request.address, request.port);
        return requests;
    }

    ManualClock m_clock;
    Responder m_responder;
    std::unique_ptr<SignalRecorder> m_recorder;
};

TEST_F(DiscoveryTest, EachBroadcastSendsOneRequestFromASocketBoundToEachAddress)
{
    auto service = makeService(endpointsTo(m_responder, {Host1, Host2, Host3}));
    // Times of the rounds, and whether a broadcast goes out in each.
    struct Round
    {
        std::uint32_t ms;
        bool broadcast;
    } const rounds[] = {
        {0, false},    {999, false},  {1000, true},  {1999, false}, {2000, true},  {2500, false},
        {3700, true},  {4699, false}, {4700, true},  {5700, false}, {9000, false}, {30000, false},
    };
    std::set<std::uint16_t> sourcePorts;
    for (const Round& round : rounds) {
        runAt(*service, round.ms, 1);
        const std::vector<Datagram> requests = m_responder.take();
        ASSERT_EQ(requests.size(), round.broadcast ? 3u : 0u) << round.ms;
        std::set<std::uint32_t> senders;
        for (const Datagram& request : requests) {
            const kelm::DiscoveryRequest want = kelm::discoveryRequest();
            EXPECT_EQ(request.bytes, std::vector<std::uint8_t>(want.begin(), want.end()));
            senders.insert(request.address);
            sourcePorts.insert(request.port);
        }
        if (round.broadcast) {
            EXPECT_EQ(senders, (std::set<std::uint32_t>{Host1, Host2, Host3})) << round.ms;
        }
    }
    // One socket per address for the whole search.
    EXPECT_EQ(sourcePorts.size(), 3u);
    EXPECT_EQ(m_recorder->total(), 0u);
}

TEST_F(DiscoveryTest, RefreshDuringASearchRestartsTheCountAndKeepsTheSpacing)
{
    auto service = makeService(endpointsTo(m_responder, {Host1}));
    std::vector<std::uint32_t> broadcasts;
    auto roundAt = [&](std::uint32_t ms) {
        runAt(*service, ms, 1);
        if (!m_responder.take().empty())
            broadcasts.push_back(ms);
    };
    roundAt(1000);
    m_clock.set(1200);
    service->refresh();
    for (std::uint32_t ms = 1300; ms <= 12000; ms += 100)
        roundAt(ms);
    // Five in all: the first, then four more after the refresh, a second apart.
    EXPECT_EQ(broadcasts, (std::vector<std::uint32_t>{1000, 2000, 3000, 4000, 5000}));

    // After a search: the first broadcast a second after the request.
    broadcasts.clear();
    m_clock.set(20000);
    service->refresh();
    for (std::uint32_t ms = 20000; ms <= 24500; ms += 100)
        roundAt(ms);
    EXPECT_EQ(broadcasts, (std::vector<std::uint32_t>{21000, 22000, 23000, 24000}));

    // Straight after a broadcast: never sooner than two seconds after it.
    broadcasts.clear();
    service->refresh();
    for (std::uint32_t ms = 24600; ms <= 30000; ms += 100)
        roundAt(ms);
    ASSERT_FALSE(broadcasts.empty());
    EXPECT_EQ(broadcasts.front(), 26000u);
}

TEST_F(DiscoveryTest, TwoEqualAnswersGiveOneAdditionAndTwoReceptions)
{
    auto service = makeService(endpointsTo(m_responder, {Host1}));
    runAt(*service, 1000);
    const std::vector<std::uint8_t> answer = answerBytes("PX4-68", 1234);
    ASSERT_EQ(answerAll(answer).size(), 1u);
    runAt(*service, 1500);
    runAt(*service, 2000);
    ASSERT_EQ(answerAll(answer).size(), 1u);
    runAt(*service, 2500);

    ASSERT_EQ(m_recorder->added.size(), 1u);
    EXPECT_EQ(m_recorder->received.size(), 2u);
    EXPECT_EQ(m_recorder->changed.size(), 1u);
    EXPECT_TRUE(m_recorder->lost.empty());
    const kelm::EthernetPresenceInfo& added = m_recorder->added[0];
    EXPECT_EQ(added.addressText, "127.0.0.1");
    EXPECT_EQ(added.senderPort, m_responder.port());
    EXPECT_EQ(added.receivedMs, 1500u);
    EXPECT_EQ(added.displayText(), L"PX4-68 01X00, #1234 on 127.0.0.1");
    const std::vector<kelm::EthernetPresenceInfo> present = service->presentSnapshot();
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0], added);
    // The record takes the time of its latest answer.
    EXPECT_EQ(present[0].receivedMs, 2500u);
}

TEST_F(DiscoveryTest, ShortForeignAndMislabelledAnswersAreDroppedWithoutASignal)
{
    auto service = makeService(endpointsTo(m_responder, {Host1}));
    runAt(*service, 1000);
    const std::vector<Datagram> requests = m_responder.take();
    ASSERT_EQ(requests.size(), 1u);
    const Datagram& request = requests[0];
    std::vector<std::uint8_t> answer = answerBytes("PX4-68", 1);

    m_responder.send(std::vector<std::uint8_t>(answer.begin(), answer.begin() + 99), request.address, request.port);
    std::vector<std::uint8_t> otherIdentifier = answer;
    otherIdentifier[23] ^= 0xFF;
    m_responder.send(otherIdentifier, request.address, request.port);
    m_responder.send(std::vector<std::uint8_t>(24, 0), request.address, request.port);
    runAt(*service, 1100, 6);

    EXPECT_EQ(m_recorder->total(), 0u);
    EXPECT_TRUE(service->presentSnapshot().empty());

    // A long answer keeps its first 100 bytes.
    std::vector<std::uint8_t> longAnswer = answer;
    longAnswer.resize(1024, 0xAB);
    m_responder.send(longAnswer, request.address, request.port);
    runAt(*service, 1200);
    ASSERT_EQ(m_recorder->added.size(), 1u);
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), m_recorder->added[0].raw.begin()));
}

TEST_F(DiscoveryTest, AnswersFromOutsideTheSocketsSubnetAreDropped)
{
    // Adapter 127.0.0.1 alone on its subnet; one display answers from 127.0.0.5.
    auto service = makeService(endpointsTo(m_responder, {Host1}, 0xFFFFFFFF));
    runAt(*service, 1000);
    const std::vector<Datagram> requests = m_responder.take();
    ASSERT_EQ(requests.size(), 1u);
    Responder stranger(0x7F000005);
    stranger.send(answerBytes("PX4-68", 1), requests[0].address, requests[0].port);
    runAt(*service, 1100);
    EXPECT_EQ(m_recorder->total(), 0u);

    m_responder.send(answerBytes("PX4-68", 1), requests[0].address, requests[0].port);
    runAt(*service, 1200);
    EXPECT_EQ(m_recorder->added.size(), 1u);
}

TEST_F(DiscoveryTest, TheRecordKeptUnderASerialIsNewOrChanged)
{
    auto service = makeService(endpointsTo(m_responder, {Host1}));
    runAt(*service, 1000);
    const std::vector<Datagram> requests = m_responder.take();
    ASSERT_EQ(requests.size(), 1u);
    auto answer = [&](const std::vector<std::uint8_t>& bytes, std::uint32_t ms) {
        m_responder.send(bytes, requests[0].address, requests[0].port);
        runAt(*service, ms);
    };

    answer(answerBytes("PX4-68", 7, "Pit car", 5000), 1100);
    answer(answerBytes("PX4-68", 7, "Pit car", 5000), 1200);
    answer(answerBytes("PX4-68", 7, "Pit car", 6000), 1300);   // the same display, another TCP port
    answer(answerBytes("PX4-68", 8), 1400);                    // keyed by its number: "8"

    ASSERT_EQ(m_recorder->changed.size(), 3u);
    EXPECT_EQ(m_recorder->changed[0].tcpPort(), 5000);
    EXPECT_EQ(m_recorder->changed[1].tcpPort(), 6000);
    EXPECT_EQ(m_recorder->changed[2].serialText(), "8");
    EXPECT_EQ(m_recorder->added.size(), 3u);
    EXPECT_EQ(m_recorder->received.size(), 4u);
    EXPECT_EQ(service->presentSnapshot().size(), 3u);
}

TEST_F(DiscoveryTest, ADisplayThatStopsAnsweringIsLostFiveSecondsAfterTheLastBroadcast)
{
    auto service = makeService(endpointsTo(m_responder, {Host1}));
    const std::vector<std::uint8_t> quiet = answerBytes("PX4-68", 1);
    const std::vector<std::uint8_t> chatty = answerBytes("PX2-35", 2);
    // The first search: both answer the first broadcast, then only the chatty one answers.
    runAt(*service, 1000);
    const std::vector<Datagram> first = m_responder.take();
    ASSERT_EQ(first.size(), 1u);
    m_responder.send(quiet, first[0].address, first[0].port);
    m_responder.send(chatty, first[0].address, first[0].port);
    for (std::uint32_t ms : {1100u, 2000u, 3000u, 4000u}) {
        runAt(*service, ms);
        answerAll(chatty);
    }
    ASSERT_EQ(m_recorder->added.size(), 2u);
    // Answers within five seconds of the last broadcast stay, however long the search is over.
    for (std::uint32_t ms : {9000u, 9001u, 12000u, 14500u}) {
        runAt(*service, ms);
        EXPECT_EQ(service->presentSnapshot().size(), 2u) << ms;
    }
    EXPECT_TRUE(m_recorder->lost.empty());

    // Whoever hears of the loss reads a list without the lost display.
    std::vector<std::size_t> listedWhenLost;
    service->presenceLost.connect(m_recorder.get(), [&](const kelm::EthernetPresenceInfo&) {
        listedWhenLost.push_back(service->presentSnapshot().size());
    });

    // A second search: only the chatty display answers, up to its last broadcast.
    m_clock.set(20000);
    service->refresh();
    for (std::uint32_t ms : {21000u, 22000u, 23000u, 24000u}) {
        runAt(*service, ms);
        answerAll(chatty);
    }
    for (std::uint32_t ms : {24100u, 28000u, 29000u}) {
        runAt(*service, ms);
        EXPECT_TRUE(m_recorder->lost.empty()) << ms;
    }
    runAt(*service, 29001);

    ASSERT_EQ(m_recorder->lost.size(), 1u);
    EXPECT_EQ(m_recorder->lost[0].modelName(), "PX4-68");
    EXPECT_EQ(listedWhenLost, std::vector<std::size_t>{1});
    const std::vector<kelm::EthernetPresenceInfo> present = service->presentSnapshot();
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0].modelName(), "PX2-35");
    // The display that kept answering was never lost and added again.
    EXPECT_EQ(m_recorder->added.size(), 2u);
}

TEST_F(DiscoveryTest, AnAddressChangeRebindsTheSocketsAndWaitsSixSeconds)
{
    displaytest::ChangeTrigger trigger;
    kelm::DiscoveryEndpoints endpoints = endpointsTo(m_responder, {Host1});
    endpoints.addressChanges = trigger.watch();
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    auto service = makeService(std::move(endpoints));
    runAt(*service, 1000);
    const std::vector<Datagram> before = m_responder.take();
    ASSERT_EQ(before.size(), 1u);

    m_clock.set(1500);
    trigger.fire();
    runAt(*service, 1500, 1);
    for (std::uint32_t ms = 1600; ms < 7500; ms += 100) {
        runAt(*service, ms, 1);
        ASSERT_TRUE(m_responder.take().empty()) << ms;
    }
    runAt(*service, 7500, 1);
    const std::vector<Datagram> after = m_responder.take();

    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].port, before[0].port) << "a fresh socket";
    EXPECT_THAT(testing::PrintToString(log->lines),
                HasSubstr("<Info> :Device discovery service: detected change to list of network adaptors."));
}

TEST_F(DiscoveryTest, AnAddressThatCannotBeBoundIsTriedAgainOnlyAfterAChange)
{
    displaytest::ChangeTrigger trigger;
    // 192.0.2.1 belongs to no interface of this machine.
    kelm::DiscoveryEndpoints endpoints = endpointsTo(m_responder, {0xC0000201, Host1});
    endpoints.addressChanges = trigger.watch();
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    auto service = makeService(std::move(endpoints));

    for (std::uint32_t ms : {1000u, 2000u, 3000u})
        runAt(*service, ms);
    EXPECT_EQ(m_responder.take().size(), 3u);
    ASSERT_EQ(m_recorder->messages.size(), 1u);
    EXPECT_EQ(m_recorder->messages[0].toUtf8().rfind("Failed to bind device discovery network socket to 192.0.2.1: error 99: ", 0),
              0u)
        << m_recorder->messages[0].toUtf8();
    EXPECT_THAT(testing::PrintToString(log->lines), HasSubstr("<Error> :Failed to bind device discovery network socket"));
    EXPECT_THAT(testing::PrintToString(log->lines), HasSubstr("<Info> :Device discovery service listening on 127.0.0.1:"));

    trigger.fire();
    runAt(*service, 3100);
    runAt(*service, 9100);
    EXPECT_EQ(m_recorder->messages.size(), 2u);
}

TEST_F(DiscoveryTest, AWatchThatCannotOpenIsReportedAndTheSearchGoesOn)
{
    kelm::DiscoveryEndpoints endpoints = endpointsTo(m_responder, {Host1});
    endpoints.addressChanges = [] { return kelm::AddressChangeWatchResult{nullptr, EMFILE}; };
    auto service = makeService(std::move(endpoints));
    runAt(*service, 1000);

    ASSERT_EQ(m_recorder->messages.size(), 1u);
    EXPECT_EQ(m_recorder->messages[0], L"Failed to notify address change: " + kelm::SystemErrorText(EMFILE));
    EXPECT_EQ(m_responder.take().size(), 1u);
}

TEST_F(DiscoveryTest, OffOpensNoSocketAndSendsNothing)
{
    const std::size_t socketsBefore = displaytest::openSocketCount();
    auto service = makeService(kelm::discoveryOff());
    for (std::uint32_t ms = 0; ms <= 3000; ms += 100) {
        runAt(*service, ms, 1);
        EXPECT_EQ(displaytest::openSocketCount(), socketsBefore) << ms;
    }
    service->refresh();
    runAt(*service, 5000);
    EXPECT_EQ(displaytest::openSocketCount(), socketsBefore);
    EXPECT_TRUE(service->presentSnapshot().empty());
    EXPECT_EQ(m_recorder->total(), 0u);
}

TEST_F(DiscoveryTest, NewEndpointsCloseTheOldSocketsAndStartASearch)
{
    auto service = makeService(kelm::discoveryOff());
    runAt(*service, 1000);
    runAt(*service, 30000);
    EXPECT_TRUE(m_responder.take().empty());

    service->setEndpoints(endpointsTo(m_responder, {Host2}));
    runAt(*service, 30000, 1);
    runAt(*service, 30999, 1);
    EXPECT_TRUE(m_responder.take().empty());
    runAt(*service, 31000, 1);
    const std::vector<Datagram> requests = m_responder.take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].address, Host2);

    const std::size_t socketsBefore = displaytest::openSocketCount();
    service->setEndpoints(kelm::discoveryOff());
    runAt(*service, 31100, 1);
    EXPECT_EQ(displaytest::openSocketCount(), socketsBefore - 1);
    runAt(*service, 40000, 1);
    EXPECT_TRUE(m_responder.take().empty());
}

TEST(DiscoveryEndpoints, TheVariableChoosesTheSystemOffOrTheLoopbackNetwork)
{
    const std::optional<kelm::DiscoveryEndpoints> system = kelm::discoveryEndpointsFromText(nullptr);
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->enabled);
    EXPECT_EQ(system->targetAddress, 0xFFFFFFFFu);
    EXPECT_EQ(system->targetPort, 37372);
    EXPECT_TRUE(static_cast<bool>(system->addressChanges));
    ASSERT_TRUE(static_cast<bool>(system->adapters));
    for (const kelm::Ipv4Interface& adapter : system->adapters())
        EXPECT_NE(adapter.address, 0u);

    const std::optional<kelm::DiscoveryEndpoints> off = kelm::discoveryEndpointsFromText("off");
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->enabled);
    EXPECT_TRUE(off->adapters().empty());
    EXPECT_FALSE(static_cast<bool>(off->addressChanges));

    const std::optional<kelm::DiscoveryEndpoints> loopback = kelm::discoveryEndpointsFromText("loopback:40123");
    ASSERT_TRUE(loopback);
    EXPECT_TRUE(loopback->enabled);
    EXPECT_EQ(loopback->targetAddress, Host1);
    EXPECT_EQ(loopback->targetPort, 40123);
    EXPECT_EQ(loopback->adapters(), (std::vector<kelm::Ipv4Interface>{{Host1, 0xFF000000, 0x7FFFFFFF}}));
    EXPECT_FALSE(static_cast<bool>(loopback->addressChanges));

    for (const char* value : {"", "on", "OFF", "loopback", "loopback:", "loopback:0", "loopback:65536", "loopback:12a",
                              "loopback:-1", "loopback: 1", "loopback:123456"})
        EXPECT_FALSE(kelm::discoveryEndpointsFromText(value)) << value;
    EXPECT_TRUE(kelm::discoveryEndpointsFromText("loopback:65535"));
}

TEST(DiscoveryEndpoints, TheTestProcessRunsWithDiscoveryOffAndAnUnknownValueIsOff)
{
    const char* value = std::getenv("SCREENMILL_DISCOVERY");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "off");
    EXPECT_FALSE(kelm::discoveryEndpointsFromEnvironment().enabled);

    const testsupport::ScopedEnv bogus("SCREENMILL_DISCOVERY", "everywhere");
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    EXPECT_FALSE(kelm::discoveryEndpointsFromEnvironment().enabled);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_THAT(log->lines[0], HasSubstr("<Warning> :SCREENMILL_DISCOVERY: unknown value \"everywhere\""));

    const testsupport::ScopedEnv loopback("SCREENMILL_DISCOVERY", "loopback:40123");
    const kelm::DiscoveryEndpoints endpoints = kelm::discoveryEndpointsFromEnvironment();
    EXPECT_TRUE(endpoints.enabled);
    EXPECT_EQ(endpoints.targetPort, 40123);
}

TEST(EthernetDiscoveryThread, AWorkerFindsADisplayAndStopsWhenAsked)
{
    ManualClock clock;
    Responder responder;
    EthernetDiscoveryService service(endpointsTo(responder, {Host1}), clock);
    SignalRecorder recorder(service);

    clock.set(1000);
    std::vector<Datagram> requests = responder.take(10000);
    ASSERT_EQ(requests.size(), 1u);
    responder.send(answerBytes("PX4-68", 1234), requests[0].address, requests[0].port);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !recorder.added.empty(); }));
    EXPECT_EQ(recorder.added[0].displayText(), L"PX4-68 01X00, #1234 on 127.0.0.1");

    // Requests and reads from other threads while the worker runs.
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) {
            service.refresh();
            EXPECT_EQ(service.presentSnapshot().size(), 1u);
        }
    });
    other.join();
    clock.set(2000);
    EXPECT_EQ(responder.take(10000).size(), 1u);

    // The worker's socket goes with it; nothing is sent any more.
    const std::size_t sockets = displaytest::openSocketCount();
    service.stop();
    EXPECT_EQ(displaytest::openSocketCount(), sockets - 1);
    clock.set(5000);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(responder.take().empty());
    EXPECT_EQ(service.presentSnapshot().size(), 1u);
}

TEST(EthernetDiscoveryThread, TheProcessWideServiceIsOffInTestsAndCanBePointedAtADisplay)
{
    const std::size_t socketsBefore = displaytest::openSocketCount();
    EthernetDiscoveryService& service = EthernetDiscoveryService::instance();
    EXPECT_EQ(&service, &EthernetDiscoveryService::instance());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(displaytest::openSocketCount(), socketsBefore);

    Responder responder;
    SignalRecorder recorder(service);
    service.setEndpoints(kelm::loopbackDiscoveryEndpoints(responder.port()));
    std::vector<Datagram> requests = responder.take(10000);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].address, Host1);
    // The service lives as long as the process: each run of this test is a display of its own.
    static std::uint32_t run = 0;
    const std::uint32_t serial = ++run;
    responder.send(answerBytes("PX4-68", serial), requests[0].address, requests[0].port);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !recorder.added.empty(); }));
    EXPECT_EQ(recorder.added[0].serialNumber(), serial);
    const std::vector<kelm::EthernetPresenceInfo> present = service.presentSnapshot();
    EXPECT_TRUE(std::find(present.begin(), present.end(), recorder.added[0]) != present.end());

    service.setEndpoints(kelm::discoveryOff());
    // A stopped service starts again on its next use.
    service.stop();
    EXPECT_EQ(&EthernetDiscoveryService::instance(), &service);
}

} // namespace
