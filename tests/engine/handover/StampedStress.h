#pragma once

// The stress run shared by the lock-free hand-over tests: one writer thread
// publishing increasing sequence numbers, often twice back to back, against a
// reader on the test thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

/** A record that shows a torn copy: every word holds the same sequence number. */
struct Stamped
{
    std::array<std::uint64_t, 8> words{};
};

/** What the writer published last and what the reader saw last. */
struct StampedStressEnd
{
    std::uint64_t published = 0;
    std::uint64_t lastSeen = 0;
};

/**
    Runs publish(sequence) for 200000 increasing sequence numbers (or for 10 s)
    on a writer thread while the calling thread keeps calling read(), which
    checks what it finds and returns the sequence number it now holds; once
    the writer has ended, read() is called once more. Every few hundred rounds
    the writer waits for the reader to catch up, so that a busy machine cannot
    run the whole stream in one time slice.
*/
template <typename Publish, typename Read>
StampedStressEnd runStampedStress(Publish&& publish, Read&& read)
{
    constexpr std::uint64_t publications = 200000;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<bool> writerDone{false};
    std::atomic<std::uint64_t> published{0};
    std::atomic<std::uint64_t> seen{0};

    std::thread writer([&] {
        std::uint64_t sequence = 1;
        for (long round = 1; sequence <= publications && std::chrono::steady_clock::now() < deadline; ++round)
        {
            publish(sequence++);
            if (sequence % 3 != 0)
                publish(sequence++);
            if (round % 500 == 0)
                while (seen.load() < sequence - 1 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
        }
        published.store(sequence - 1);
        writerDone.store(true);
    });

    while (!writerDone.load())
        seen.store(read());
    writer.join();
    StampedStressEnd end;
    end.lastSeen = read();
    end.published = published.load();
    return end;
}
