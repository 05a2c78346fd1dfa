// The pass over markup the reader does not need, on its own: it must find the end of
// the element it skips exactly, wherever the bytes arrive cut, and refuse markup that
// is no XML rather than guess where the element ends.

#include "prices/markup_skipper.h"
#include "prices/tests/random_table.h"

#include <gtest/gtest.h>

namespace {

using kliche::workbook::MarkupSkipper;
using Result = MarkupSkipper::Result;
using namespace kliche::testfiles;

struct Skipped {
    Result result;
    std::size_t end = 0; // bytes up to and including the end of the skipped element
    std::string rest;    // bytes after it that were already fed
};

// Skips the content of element `open` (its start tag already read) in `bytes`, fed in
// chunks of at most `chunk` bytes with the scanned bytes dropped in between, as the
// reader does.
Skipped skip(std::string_view bytes, std::string_view open, std::size_t chunk,
             std::size_t maxDepth = 256) {
    MarkupSkipper skipper(maxDepth);
    skipper.open(open);
    std::size_t fed = 0, dropped = 0;
    for (;;) {
        const Result result = skipper.scan();
        if (result == Result::Closed)
            return {result, dropped + skipper.scanned().size(), std::string(skipper.rest())};
        if (result != Result::More || fed == bytes.size()) return {result, 0, {}};
        dropped += skipper.scanned().size();
        skipper.dropScanned();
        const std::size_t n = std::min(chunk, bytes.size() - fed);
        skipper.append(bytes.substr(fed, n));
        fed += n;
    }
}

TEST(MarkupSkipper, FindsTheEndOfTheElementPastMarkupLikeText) {
    struct Case {
        const char* name;
        std::string content;
        Result result;
    };
    const Case cases[] = {
        {"text only", "12 &gt; 5</a>", Result::Closed},
        {"nested elements", "<b><c x='1'/></b><b/></a>", Result::Closed},
        {"end tag in a comment", "<!-- </a> <b> --></a>", Result::Closed},
        {"end tag in CDATA", "<![CDATA[</a><b>]]></a>", Result::Closed},
        {"end tag in a processing instruction", "<?pi </a>?></a>", Result::Closed},
        {"'>' and '/>' in attribute values", R"(<b x="1>2/>" y='"/>'/></a>)", Result::Closed},
        {"blanks before '>' of an end tag", "<b></b\n\t ></a  >", Result::Closed},
        {"an end tag naming another element", "<b></c></a>", Result::Mismatch},
        {"the skipped element closed by another name", "</b>", Result::Mismatch},
        {"'<' inside a start tag", "<b <c>></b></a>", Result::Invalid},
        {"a declaration", "<!DOCTYPE x></a>", Result::Invalid},
        {"an element left open", "<b>", Result::More},
        {"an unclosed comment", "<!-- </a>", Result::More},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE("chunks of " + std::to_string(chunk));
            const Skipped s = skip(c.content + "<next/>", "a", chunk);
            EXPECT_EQ(s.result, c.result);
            if (c.result == Result::Closed) {
                EXPECT_EQ(s.end, c.content.size());
                EXPECT_TRUE(std::string("<next/>").starts_with(s.rest)) << s.rest;
            }
        }
    }
}

TEST(MarkupSkipper, BoundsTheNestingItPassesOver) {
    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += "<b>";
    EXPECT_EQ(skip(deep, "a", 4096, 10).result, Result::TooDeep);
    EXPECT_EQ(skip(deep, "a", 4096, 11).result, Result::More);
}

// Random well-formed tables, fed in random cuts: the end is found at exactly the end tag
// of the table, and one end tag naming another element is found however the bytes are cut.
TEST(MarkupSkipper, RandomWellFormedTablesEndExactly) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const RandomTable table = randomTable(random, 50'000);
        const std::size_t body = table.xml.find('>') + 1; // after the table's start tag
        const std::string content = table.xml.substr(body);
        const std::size_t chunk = 1 + random() % 5000;
        SCOPED_TRACE("chunks of " + std::to_string(chunk));

        const Skipped s = skip(content + "<table:table>", "tb:table", chunk);
        ASSERT_EQ(s.result, Result::Closed);
        EXPECT_EQ(s.end, content.size());
        EXPECT_TRUE(std::string("<table:table>").starts_with(s.rest)) << s.rest;

        ASSERT_FALSE(table.endTags.empty());
        std::string damaged = content;
        damaged.insert(table.endTags[random() % table.endTags.size()] - body + 2, "x");
        EXPECT_EQ(skip(damaged, "tb:table", chunk).result, Result::Mismatch);
    }
}

} // namespace
