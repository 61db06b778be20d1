// Command lines parsed and written per second, and the round trip of a
// command and its answer over loopback TCP.

#include "tov/Command.h"
#include "tov/socket/TcpSocket.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

const std::string kLines[] = {
    "12 sutehai? richi=1m4p7s ankan kakan",
    "7 hello name=%E3%83%97%E3%83%AC%E3%82%A4%E3%83%A4%E3%83%BC tov=0.2",
    "0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z",
    "31 haipai A0 1m2m3m4p5P6p7s8s9s1z1z5z5z",
    "0 _ex_ datasize=1024 gameid=20260101-0001 type=3 voice",
};

void BM_ParseLine(benchmark::State& state)
{
    tov::Command command;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& line : kLines) {
            benchmark::DoNotOptimize(command.parse(line.c_str()));
            bytes += line.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kLines)));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ParseLine);

void BM_WriteLine(benchmark::State& state)
{
    std::vector<tov::Command> commands(std::size(kLines));
    for (std::size_t i = 0; i < commands.size(); ++i)
        commands[i].parse(kLines[i].c_str());
    for (auto _ : state) {
        for (const auto& command : commands)
            benchmark::DoNotOptimize(command.toString(true));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(commands.size()));
}
BENCHMARK(BM_WriteLine);

// A client socket and the server side of its connection over loopback; both
// empty, with the benchmark skipped, when any step fails.
std::pair<std::shared_ptr<tov::socket::TcpSocket>, std::shared_ptr<tov::socket::TcpSocket>> connectedPair(
    benchmark::State& state)
{
    tov::socket::TcpSocket listener;
    if (!listener.listen(0)) {
        state.SkipWithError("listen failed");
        return {};
    }
    auto client = std::make_shared<tov::socket::TcpSocket>();
    if (!client->connect("127.0.0.1", listener.port())) {
        state.SkipWithError("connect failed");
        return {};
    }
    std::shared_ptr<tov::socket::TcpSocket> server = listener.accept(5000);
    if (!server) {
        state.SkipWithError("accept failed");
        return {};
    }
    return { client, server };
}

// The client writes a prompt answer; an echo server reads it and answers with
// the next prompt; the client reads that. One iteration is one full exchange.
void BM_LoopbackRoundTrip(benchmark::State& state)
{
    const auto sockets = connectedPair(state);
    if (!sockets.first)
        return;
    const auto& [client, server] = sockets;
    std::thread echo([server] {
        tov::Command received;
        while (server->recvCommand(received, 5000)) {
            tov::Command prompt(tov::kCmdSutehaiPrompt, received.number() + 1);
            prompt.set("richi", "1m4p");
            if (!server->sendCommand(prompt, 5000))
                break;
        }
    });

    tov::Command answer(tov::kCmdSutehai, 0);
    answer.addArg("A0");
    answer.addArg("5m");
    answer.addNameArg(tov::kCmdTsumogiri);
    tov::Command prompt;
    for (auto _ : state) {
        if (!client->sendCommand(answer, 5000) || !client->recvCommand(prompt, 5000)) {
            state.SkipWithError("exchange failed");
            break;
        }
        answer.setNumber(prompt.number());
    }
    client->close();
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

// One line of the longest length the reader takes (1 MiB) over loopback TCP,
// read by the line reader. The label carries the baseline: with one system
// call per byte the line took 1.3 to 1.5 s.
void BM_LongestLineOverLoopback(benchmark::State& state)
{
    const auto sockets = connectedPair(state);
    if (!sockets.first)
        return;
    const auto& [client, server] = sockets;
    const std::string text = std::string(tov::socket::TcpSocket::kMaxLineLength, 'x') + "\r\n";
    std::atomic<bool> stop { false };
    std::atomic<int> wanted { 0 };
    std::thread writer([&] {
        int written = 0;
        while (!stop) {
            if (written < wanted && server->send(text.data(), text.size(), 10'000))
                ++written;
            else
                std::this_thread::yield();
        }
    });
    std::string line;
    for (auto _ : state) {
        ++wanted;
        line.clear();
        if (!client->recvLine(line, 10'000)) {
            state.SkipWithError("line not read");
            break;
        }
    }
    stop = true;
    writer.join();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel("baseline 1.3-1.5 s/line at one recv per byte");
}
BENCHMARK(BM_LongestLineOverLoopback)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
