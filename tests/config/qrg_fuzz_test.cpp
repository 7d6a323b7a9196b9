// The ".qrg" reader on random and mutated files: every input gives the items or one failure
// kind, items read back as they were written, and (in the sanitizer build, which sees every
// allocation) no allocation is larger than a small multiple of the file, whatever counts and
// lengths the file claims.
#include "FrequencyFile.h"

#include <QBuffer>
#include <QDataStream>

#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// The installer comes from the sanitizer runtime and is declared by hand here. Without the
// sanitizer the macro below stays undefined, no hook is installed, the recorded size stays 0 and
// the size checks pass without saying anything.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(void const volatile *, std::size_t),
                                                         void (*free_hook)(void const volatile *));
#define QV_SEES_ALLOCATIONS 1
#endif

namespace {

using Items = FrequencyList_v3::FrequencyItems;

// Open only while the reader runs, so that allocations of the test and of gtest are not measured.
std::atomic<bool> recording{false};
std::atomic<std::size_t> largest{0};

#ifdef QV_SEES_ALLOCATIONS
// Runs inside the allocation itself, so it touches nothing but atomics; an allocation in here
// would enter the hook again.
void on_malloc(void const volatile *, std::size_t size)
{
    if (!recording.load(std::memory_order_relaxed))
        return;
    auto seen = largest.load(std::memory_order_relaxed);
    // A failed exchange loads the current value into seen. The loop therefore ends once this size
    // is stored or another thread has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void on_free(void const volatile *) {}
#endif

struct Read
{
    frequency_file::ReadResult result;
    std::size_t largest_allocation{0};
};

// The buffer is filled and opened before recording starts, and recording stops before the result
// is handed on, so the measured size belongs to the reader alone.
Read read_bytes(QByteArray const &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    largest = 0;
    recording = true;
    auto result = frequency_file::read(buffer);
    recording = false;
    return {std::move(result), largest.load()};
}

Items random_items(std::mt19937 &random, int count)
{
    Items items;
    for (int i = 0; i < count; ++i) {
        QString description;
        // Up to 11 characters from 0x20 to 0x201F, which stays clear of the surrogates. One item
        // in four or so gets a null description instead, a value that must survive writing and
        // reading too.
        auto const length = random() % 12;
        for (unsigned c = 0; c < length; ++c)
            description += QChar{char16_t(0x20 + random() % 0x2000)};
        items << FrequencyList_v3::Item{
            Radio::Frequency(random() % 3'000'000'000ull), Modes::Mode(random() % Modes::MODES_END_SENTINAL_AND_COUNT),
            IARURegions::Region(random() % IARURegions::SENTINAL), random() % 4 ? description : QString{}};
    }
    return items;
}

// A version-102 file: items without descriptions.
QByteArray v102_file(Items const &items)
{
    // The header and the count are laid out as for a newer file; only the number 102 and the
    // shorter item type differ. The stream version is fixed because it decides how Qt writes its
    // types.
    QByteArray bytes;
    QDataStream stream{&bytes, QIODevice::WriteOnly};
    stream.setVersion(QDataStream::Qt_6_4);
    stream << frequency_file::magic << qint32{102} << quint32(items.size());
    for (auto const &item : items)
        stream << FrequencyList_v2::Item{item.frequency_, item.mode_, item.region_};
    return bytes;
}

// Most significant byte first, as QDataStream writes by default. Near the end only the bytes that
// fit are written: with two bytes left, 0x00100000 puts down 00 10.
void put_u32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// Works on its own copy, so the caller can mutate the same valid file again. One to four changes
// are made, fewer if a truncation leaves nothing to change.
QByteArray mutate(QByteArray bytes, std::mt19937 &random)
{
    static quint32 const lengths[] = {0u, 1u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x00100000u};
    auto const rounds = 1 + random() % 4;
    for (unsigned r = 0; r < rounds && !bytes.isEmpty(); ++r) {
        auto const at = qsizetype(random() % bytes.size());
        switch (random() % 6) {
        case 0:
            bytes[at] = char(bytes[at] ^ char(1 << (random() % 8)));
            break;
        case 1:
            bytes[at] = char(random());
            break;
        case 2:
            bytes.truncate(at);
            break;
        case 3:
            bytes.insert(at, char(random()));
            break;
        case 4:
            // A removal that runs past the end just cuts the array at that place.
            bytes.remove(at, 1 + random() % 8);
            break;
        default: // a count or a length that the bytes cannot hold
            put_u32(bytes, at, lengths[random() % std::size(lengths)]);
            break;
        }
    }
    return bytes;
}

// An ASSERT here returns from this function only, so the caller has to ask HasFatalFailure()
// itself. The size limit has a fixed part for small files: 10 bytes allow 8 x 10 + 4096 = 4176.
void check(Read const &read, QByteArray const &bytes)
{
    using frequency_file::Failure;
    auto const failure = read.result.failure;
    ASSERT_TRUE(failure == Failure::none || failure == Failure::magic || failure == Failure::version ||
                failure == Failure::corrupt);
    if (failure != Failure::none) {
        EXPECT_TRUE(read.result.items.isEmpty());
    }
    // 40-byte items from at least 16 bytes each, a list growing by doubling, the bytes themselves
    EXPECT_LE(read.largest_allocation, std::size_t(8 * bytes.size() + 4096)) << "a file of " << bytes.size();
    if (failure == Failure::none) {
        // what was read writes and reads back as the same items
        auto const again = read_bytes(frequency_file::encode(read.result.items)).result;
        EXPECT_EQ(again.failure, Failure::none);
        EXPECT_EQ(again.items, read.result.items);
    }
}

TEST(FrequencyFileFuzz, RandomAndMutatedFilesGiveItemsOrOneFailure)
{
#ifdef QV_SEES_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
    // The fixed seed gives the same files in each run, so a failing round can be repeated.
    std::mt19937 random{20240611};
    for (int round = 0; round < 20000; ++round) {
        auto const items = random_items(random, int(random() % 9));
        // Rounds 0, 3, 6 and so on use the version-102 layout, so both layouts are read and
        // mutated.
        auto const valid = round % 3 ? frequency_file::encode(items) : v102_file(items);
        {
            auto const read = read_bytes(valid);
            ASSERT_EQ(read.result.failure, frequency_file::Failure::none);
            EXPECT_EQ(read.result.items.size(), items.size());
        }
        for (int m = 0; m < 6; ++m) {
            auto const bytes = mutate(valid, random);
            check(read_bytes(bytes), bytes);
            if (HasFatalFailure())
                return;
        }
        QByteArray noise(qsizetype(random() % 64), Qt::Uninitialized);
        for (auto &byte : noise)
            byte = char(random());
        // Pure noise would nearly always stop at the magic number. About half of the buffers long
        // enough for the two header fields get a valid header, which lets the noise reach the
        // count and the items.
        if (random() % 2 && noise.size() >= 8) {
            put_u32(noise, 0, frequency_file::magic);
            put_u32(noise, 4, 103);
        }
        check(read_bytes(noise), noise);
    }
#ifdef QV_SEES_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
}

TEST(FrequencyFileFuzz, HugeCountsAndLengthsAreRefusedBeforeAnyAllocation)
{
    struct Case
    {
        char const *what;
        QByteArray tail; // after magic and version 103
    };
    // Big-endian through put_u32, the order in which the reader's stream takes its numbers.
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        put_u32(b, 0, v);
        return b;
    };
    QByteArray const one_frequency = QByteArray::fromHex("0000000000D6D230");
    // The 2 GB description claims an even length, so it must be refused for its size, while the
    // length of 3 must be refused because UTF-16 text takes two bytes a unit. Names carry a length
    // of 4 because the closing zero is counted, and a literal does not append that zero by itself.
    Case const cases[] = {
        {"count 0xFFFFFFF0", be32(0xFFFFFFF0u) + one_frequency},
        {"64-bit count", be32(0xFFFFFFFEu) + QByteArray::fromHex("4000000000000000")},
        {"negative 64-bit count", be32(0xFFFFFFFEu) + QByteArray::fromHex("FFFFFFFFFFFFFFFF")},
        {"no count", be32(0xFFFFFFFFu)},
        {"mode name of 2 GB", be32(1) + one_frequency + be32(0x7FFFFFFFu) + "ZEL"},
        {"description of 2 GB",
         be32(1) + one_frequency + be32(4) + "ZEL" + '\0' + be32(4) + "ALL" + '\0' + be32(0x7FFFFFFEu) + "ab"},
        {"odd description length",
         be32(1) + one_frequency + be32(4) + "ZEL" + '\0' + be32(4) + "ALL" + '\0' + be32(3) + "abc"},
    };
#ifdef QV_SEES_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = be32(frequency_file::magic) + be32(103) + c.tail;
        auto const read = read_bytes(bytes);
        EXPECT_EQ(read.result.failure, frequency_file::Failure::corrupt);
        // A flat limit, whatever the count claims: space reserved for 0xFFFFFFF0 items would
        // exceed it at once.
        EXPECT_LE(read.largest_allocation, std::size_t(4096));
    }
#ifdef QV_SEES_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
}

} // namespace
