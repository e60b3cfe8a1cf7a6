/*
 * Checks the byte ring buffer against known byte patterns: Write, which drops the oldest bytes
 * when room runs out, TryWrite, which stores a block whole or not at all, and Read, which takes
 * what is there up to a limit. The last test runs one writing and one reading thread.
 */
#include "utilities/RingBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The factor 7 is odd, so the pattern repeats only after 256 bytes and a lost or swapped byte
// shows. The seed shifts the start, giving each round its own data.
std::string Bytes(int count, int seed = 0)
{
    std::string data(static_cast<std::size_t>(count), '\0');
    for (int i = 0; i < count; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<char>((i + seed) * 7);
    return data;
}

// Makes a single Read call, so it empties the ring only if chunk is at least the count; a small
// chunk serves as a short read.
std::string ReadAll(CRingBuffer& ring, int chunk = 100000)
{
    std::string out(static_cast<std::size_t>(chunk), '\0');
    const int n = ring.Read(&out[0], chunk);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST(RingBuffer, HoldsOneLessThanItsCapacityAndKeepsTheNewestBytes)
{
    CRingBuffer ring(1024);
    const std::string data = Bytes(1500);
    ring.Write(data.data(), 1500);
    EXPECT_EQ(ring.GetCount(), 1023);
    EXPECT_EQ(ring.GetFree(), 0);
    // Two blocks as the port thread takes them: 512, then 511.
    std::string first(512, '\0');
    EXPECT_EQ(ring.Read(&first[0], 512), 512);
    std::string second(512, '\0');
    EXPECT_EQ(ring.Read(&second[0], 512), 511);
    second.resize(511);
    // Of 1500 bytes the ring keeps the last 1023, so the first 477 are gone.
    EXPECT_EQ(first + second, data.substr(1500 - 1023));
}

TEST(RingBuffer, OverwritingAcrossTheWrapKeepsOrder)
{
    CRingBuffer ring(10);
    std::string expected;
    for (int round = 0; round < 50; ++round) {
        // Lengths run from 1 to 13 while the ring holds 9, so some blocks are longer than the
        // whole ring. The string expected models the ring: append, then keep the last 9.
        const std::string chunk = Bytes(round % 13 + 1, round);
        ring.Write(chunk.data(), static_cast<int>(chunk.size()));
        expected += chunk;
        if (expected.size() > 9)
            expected = expected.substr(expected.size() - 9);
        if (round % 3 == 0) {
            std::string part(4, '\0');
            const int n = ring.Read(&part[0], 4);
            part.resize(static_cast<std::size_t>(n));
            EXPECT_EQ(part, expected.substr(0, static_cast<std::size_t>(n)));
            expected = expected.substr(static_cast<std::size_t>(n));
        }
        ASSERT_EQ(ring.GetCount(), static_cast<int>(expected.size()));
    }
    EXPECT_EQ(ReadAll(ring), expected);
}

TEST(RingBuffer, TryWriteStoresAllOrNothing)
{
    CRingBuffer ring(16);
    EXPECT_TRUE(ring.TryWrite("0123456789", 10));
    EXPECT_FALSE(ring.TryWrite("abcdef", 6)); // 5 free
    EXPECT_EQ(ring.GetCount(), 10);
    EXPECT_TRUE(ring.TryWrite("abcde", 5));
    EXPECT_FALSE(ring.TryWrite("z", 1));
    // Taking 3 of the 15 bytes makes just enough room for the next 3.
    EXPECT_EQ(ReadAll(ring, 3), "012");
    EXPECT_TRUE(ring.TryWrite("xyz", 3)); // wraps
    EXPECT_EQ(ReadAll(ring), "3456789abcdexyz");
    EXPECT_TRUE(ring.TryWrite(nullptr, 0));
    // Null is accepted with length 0 only.
    EXPECT_FALSE(ring.TryWrite(nullptr, 3));
}

TEST(RingBuffer, EmptyReadsShortReadsAndBadArguments)
{
    CRingBuffer ring(8);
    char out[16];
    EXPECT_EQ(ring.Read(out, 10), 0);
    ring.Write("abcd", 4);
    EXPECT_EQ(ring.Read(out, 10), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    ring.Write("abc", -1);
    ring.Write(nullptr, 3);
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.Read(nullptr, 4), 0);
    EXPECT_EQ(ring.Read(out, -2), 0);
    ring.Write("abcd", 4);
    ring.Clear();
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.Read(out, 10), 0);

    CRingBuffer tiny(0); // reported; holds nothing
    tiny.Write("a", 1);
    EXPECT_EQ(tiny.GetCount(), 0);
    EXPECT_FALSE(tiny.TryWrite("a", 1));
}

TEST(RingBuffer, OneWriterAndOneReaderLoseNothingWithTryWrite)
{
    CRingBuffer ring(64);
    const int total = 200000;
    std::string received;
    received.reserve(total);
    std::thread reader([&] {
        char block[32];
        while (static_cast<int>(received.size()) < total) {
            const int n = ring.Read(block, sizeof block);
            received.append(block, static_cast<std::size_t>(n));
            if (n == 0)
                std::this_thread::yield();
        }
    });
    const std::string data = Bytes(total, 3);
    int sent = 0;
    while (sent < total) {
        // Blocks of 7, with 3 bytes left for the last. A refused block is tried again unchanged,
        // so nothing is skipped.
        const int n = std::min(7, total - sent);
        if (ring.TryWrite(data.data() + sent, n))
            sent += n;
        else
            std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(received, data);
}

} // namespace
