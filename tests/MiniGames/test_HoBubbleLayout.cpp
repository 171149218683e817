/*
 * Checks how bubble layouts are parsed out of script text into a table looked up by index. Each
 * test builds the text in memory, passes it to the reader with its length and a file name, then
 * queries the table. The first covers well-formed lines, the second malformed ones, whose messages
 * are caught and compared.
 */
#include "MiniGames/HoBubbleLayout.h"

#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HoBubbleLayout, LinesAreReadIntoTheirIndexWithRowsUsedAndEmptyEntries)
{
    // Mixes in an ordinary script line, a CRLF ending and a last line with no newline, all of
    // which the reader has to accept.
    const std::string text = "set #a 1\n;###7|3|4|0|1|2|2|3|127|1|2|255|\r\n;###9|2|2|\n;###7|1|1|0|0|5|";
    HoBubbleLayoutTable table;
    ASSERT_TRUE(readBubbleLayouts(text.data(), text.size(), "a.script", table));
    // The later line for index 7 replaced the first.
    const HoBubbleLayout* seven = table.find(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->size, 1);
    EXPECT_EQ(seven->at(0, 0), 5);
    const HoBubbleLayout* nine = table.find(9);
    ASSERT_NE(nine, nullptr);
    // With no entries the row range stays inverted: lowest 2, highest 0.
    EXPECT_EQ(nine->lowestRow, 2);
    EXPECT_EQ(nine->highestRow, 0);
    EXPECT_EQ(nine->at(1, 1), HoBubbleLayout::kEmpty);

    // A fresh table is needed because the longer index 7 line was replaced above. Its entries are
    // column, row, value: 2|3|127 puts 127 at column 2, row 3, and 255 reads back as empty.
    HoBubbleLayoutTable first;
    const std::string one = ";###7|3|4|0|1|2|2|3|127|1|2|255|";
    ASSERT_TRUE(readBubbleLayouts(one.data(), one.size(), "a.script", first));
    const HoBubbleLayout* layout = first.find(7);
    EXPECT_EQ(layout->at(0, 1), 2);
    EXPECT_EQ(layout->at(2, 3), 127);
    EXPECT_EQ(layout->at(1, 2), HoBubbleLayout::kEmpty);
    EXPECT_EQ(layout->at(5, 5), HoBubbleLayout::kEmpty);  // outside
    EXPECT_EQ(layout->lowestRow, 1);
    EXPECT_EQ(layout->highestRow, 3);
}

TEST(HoBubbleLayout, BadLinesAreSkippedWithTheFileAndLineAndTheOthersRead)
{
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {";###100|2|2|", "index 100 is over 99"},
        {";###1|2|2|5|0|1|", "(5, 0) lies outside"},
        {";###1|2|2|0|9|1|", "(0, 9) lies outside"},
        {";###1|2|2|0|0|1", "not closed by \"|\""},
        {";###1|2|2|0|0|200|", "value 200"},
        {";###1|2|2|0|0|", "a number is missing"},
        {";###1|2x|2|", "not closed"},
        {";###1|2000|2|", "at most 1000"},
        {";###1|2|2|99999999999|0|1|", "too long"},
    };
    for (const auto& c : cases) {
        for (bool last : {false, true}) {
            // The bad line between two good ones, or truncated at the end.
            std::string text = ";###4|2|2|1|1|0|\n\n" + std::string(c.line);
            text += last ? "" : "\n;###5|3|1|\n";
            MessageCatcher messages;
            HoBubbleLayoutTable table;
            EXPECT_TRUE(readBubbleLayouts(text.data(), text.size(), "scenes/bs.script", table));
            EXPECT_NE(table.find(4), nullptr) << c.line;
            EXPECT_EQ(table.find(1), nullptr) << c.line;
            EXPECT_EQ(table.find(5) != nullptr, !last) << c.line;
            EXPECT_TRUE(messages.hasMessage({"scenes/bs.script, line 3", c.why})) << c.line << "\n"
                                                                                  << messages.allMessages();
        }
    }
}

} // namespace
