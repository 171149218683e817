// Streams on two threads share nothing: the content-switch thread reads the
// profiles list while the main thread saves (run under ThreadSanitizer).
#include "Saves/HoSaveStream.h"

#include "Core/HoNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// Two threads each run 200 write-then-read rounds and count mismatches; the main thread checks the
// counts after both have ended.
TEST(HoSaveStreamThreads, TwoStreamsOnTwoThreadsRoundTripTheirOwnData)
{
    HoNameTable names;
    // Declared after the table it points to, so it is destroyed first.
    HoNameTableScope scope(&names);
    auto roundTrips = [](int seed, int& failures) {
        for (int round = 0; round < 200; ++round) {
            std::string word = "thread" + std::to_string(seed) + "_" + std::to_string(round);
            HoSaveStream writer;
            writer.beginWrite();
            // Seed 2, round 5 gives 2005 and "thread2_5"; with 200 rounds the two threads' numbers
            // never overlap, so a mix-up shows.
            int32_t number = seed * 1000 + round;
            const char* text = word.c_str();
            EValue value = EValue::makeNumber(static_cast<float>(round));
            bool ok = writer.serializeInt(number) && writer.serializeText(text) && writer.serializeValue(value);

            HoSaveStream reader;
            int32_t numberBack = 0;
            const char* textBack = nullptr;
            EValue valueBack;
            // Reads in the order written; a failed write skips the read.
            ok = ok && reader.beginRead(writer.bytes()) && reader.serializeInt(numberBack) &&
                 reader.serializeText(textBack) && reader.serializeValue(valueBack);
            // The null test must precede the comparison, since a std::string cannot be compared
            // with a null pointer.
            if (!ok || numberBack != number || textBack == nullptr || word != textBack ||
                valueBack.number != value.number)
                ++failures;
        }
    };
    int failuresA = 0;
    int failuresB = 0;
    // std::thread copies its arguments, so std::ref is needed to reach the counter; one per thread
    // needs no lock.
    std::thread a(roundTrips, 1, std::ref(failuresA));
    std::thread b(roundTrips, 2, std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}
