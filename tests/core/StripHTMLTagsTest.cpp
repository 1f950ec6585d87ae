// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "core/search/StripBlocks.h"
#include "core/search/StripHTMLTags.h"
#include "core/text/Cp1252.h"

using namespace qd;

namespace {

// The rules applied one character at a time, as plainly as they read.
std::string referenceStrip(const std::string& source)
{
    const std::string s = source.substr(0, source.find('\0'));
    std::string out;
    bool skipNext = false;
    auto plain = [&](char c) {
        if (skipNext) skipNext = false;
        else out += c;
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '<' && !(i + 1 < s.size() && s[i + 1] == ' ')) {
            const size_t close = s.find('>', i + 1);
            i = close == std::string::npos ? s.size() : close + 1;
            skipNext = false;
        } else if (s[i] == '&') {
            size_t j = i + 1;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'))) ++j;
            const std::string name = s.substr(i + 1, j - i - 1);
            if (name == "lt" || name == "gt" || name == "amp") {
                out += name == "lt" ? '<' : name == "gt" ? '>' : '&';
                skipNext = true;
            } else {
                for (size_t k = i; k < j; ++k) plain(s[k]);
            }
            i = j;
        } else {
            plain(s[i++]);
        }
    }
    return out;
}

} // namespace

TEST(StripHTMLTags, TagsEntitiesAndTheDroppedCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a &lt; b", "a < b"},
        {"&amp;amp;", "&amp;"},
        {"x&gt;y", "x>y"},
        {"&lt b", "<b"}, // the blank after the entity name goes
        {"&lt;x", "<x"},
        {"&nbsp;x", "&nbsp;x"},
        {"&#160;x", "&#160;x"},
        {"&quot;", "&quot;"},
        {"a & b", "a & b"},
        {"&", "&"},
        {"&LT;", "&LT;"},   // names with their letter case only
        {"&ltx;", "&ltx;"}, // the letter run is the name
        {"<p>Hallo <b>Welt</b></p>", "Hallo Welt"},
        {"a < b", "a < b"},
        {"a <b", "a "},
        {"a <", "a "},
        {"abc<def", "abc"},
        {"&lt;<b>x</b>", "<x"}, // a tag after the entity: nothing dropped
        {"&lt&gt;", "<>"},      // an entity after the entity: nothing dropped
        {"a&lt", "a<"},
        {"&lt&nbsp;", "<nbsp;"}, // the ampersand of a non-entity is the dropped character
        {"&lt< b", "< b"},       // "< " is plain text, so its bracket is dropped
        {"&amp;&amp;&amp;", "&&&"},
        {"<b>&lt;</b>;", "<;"},
        {"x<a href=\"&amp;\">y</a>z", "xyz"},
        {"<>", ""},
        {"ä<i>ö</i>ü", "äöü"},
        {"Zeile\r\n<br>Zeile", "Zeile\r\nZeile"},
        {"", ""},
    };
    TStripHTMLTags stripper;
    for (const auto& [html, text] : cases) {
        stripper.SetSource(ansi(html));
        EXPECT_EQ(stripper.Strip(), ansi(text)) << html;
    }
}

TEST(StripHTMLTags, NulEndsTheText)
{
    const std::pair<std::string, std::string> cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string("<b\0>cd", 6), ""},
        {std::string("&lt\0;", 5), "<"},
        {std::string("\0abc", 4), ""},
    };
    TStripHTMLTags stripper;
    for (const auto& [html, text] : cases) {
        stripper.SetSource(html);
        EXPECT_EQ(stripper.Strip(), text);
    }
}

TEST(StripHTMLTags, SourceStaysAndObjectIsReusable)
{
    TStripHTMLTags stripper;
    stripper.SetSource("<p>Text</p>");
    EXPECT_EQ(stripper.Strip(), "Text");
    EXPECT_EQ(stripper.Strip(), "Text");
    EXPECT_EQ(stripper.Source(), "<p>Text</p>");
    stripper.SetSource("");
    EXPECT_EQ(stripper.Strip(), "");
}

TEST(StripHTMLTags, StripToStripsBodyAfterBodyIntoOneBuffer)
{
    // Short, long (the buffer grows), short again and empty: each result is
    // whole although the buffer kept what the longer one left.
    const std::string longText(5000, 'w');
    const std::pair<std::string, std::string> cases[] = {{"<b>x</b>", "x"},
                                                         {"<p>" + longText + "</p><i>&amp;</i>", longText + "&"},
                                                         {"&lt;a&gt;", "<a>"},
                                                         {"", ""},
                                                         {"<p>lange Zeile mit Text</p>", "lange Zeile mit Text"}};
    ScratchBuffer buffer;
    for (const auto& [html, text] : cases) {
        const std::string_view stripped = TStripHTMLTags::StripTo(html, buffer);
        EXPECT_EQ(stripped, text) << html;
        if (!stripped.empty()) {
            EXPECT_EQ(stripped.data(), buffer.data()) << html;
        }
    }
}

TEST(StripHTMLTags, StripIntoReusesTheBuffer)
{
    std::string out = "alter Inhalt, länger als das Ergebnis";
    TStripHTMLTags::StripInto("<p>ab</p>", out);
    EXPECT_EQ(out, "ab");
    TStripHTMLTags::StripInto("", out);
    EXPECT_EQ(out, "");
    TStripHTMLTags::StripInto("&lt;x&gt;", out);
    EXPECT_EQ(out, "<x>");
}

TEST(StripHTMLTags, EqualsTheCharacterByCharacterRulesOnRandomTexts)
{
    std::mt19937 rng(5);
    const std::string pieces[] = {"<",
                                  ">",
                                  " ",
                                  "&",
                                  "lt",
                                  "gt",
                                  "amp",
                                  "LT",
                                  ";",
                                  "x",
                                  "Text ",
                                  "<b>",
                                  "&lt;",
                                  std::string(1, '\0'),
                                  "abcdefghijklmnopqrstuvwxyz"};
    TStripHTMLTags stripper;
    std::string reused;
    for (int i = 0; i < 5000; ++i) {
        std::string html;
        // Mostly short texts; every tenth long enough for the block loops.
        const size_t count = rng() % (i % 10 == 0 ? 400 : 40);
        for (size_t k = 0; k < count; ++k) html += pieces[rng() % std::size(pieces)];
        stripper.SetSource(html);
        ASSERT_EQ(stripper.Strip(), referenceStrip(html)) << html;
        TStripHTMLTags::StripInto(html, reused);
        ASSERT_EQ(reused, referenceStrip(html)) << html;
    }
}

// Texts like real bodies (tags every few bytes, entities and NULs rare), long
// enough for the 64-byte fast lanes: every lane this processor has must give
// the character-by-character result, also where tags, "< " and the blank
// after a '<' fall on a block's edge, and where a tag spans whole blocks.
TEST(StripHTMLTags, EveryLaneEqualsTheRules)
{
    std::mt19937 rng(15);
    const std::string common[] = {"<p class=\"Pp\">", "</p>", "<b>", "</b>", "Text ", "ein Wort ", "a < b", "<", ">",
                                  " ", "x", "\r\n", "<a href=\"#x\">", "</a>", "<!-- > -->", "<<", ">>",
                                  // a tag longer than a block: a whole block lies inside it
                                  "<a href=\"https://example.org/ein/langer/pfad/der/mehr/als/einen/block/fuellt\">"};
    const std::string rare[] = {"&lt;", "&amp;", "&gt ", "&nbsp;", std::string(1, '\0'), "&"};
    using qd::strip::Lane;
    for (Lane lane : {Lane::ByteWise, Lane::Avx2, Lane::Avx512}) {
        const qd::strip::BlockRun kernel = qd::strip::blockRun(lane);
        if (lane != Lane::ByteWise && !kernel) continue; // not on this processor
        std::string out;
        for (int i = 0; i < 3000; ++i) {
            std::string html;
            const size_t count = rng() % 300;
            for (size_t k = 0; k < count; ++k)
                html += rng() % 50 == 0 ? rare[rng() % std::size(rare)] : common[rng() % std::size(common)];
            qd::strip::stripWith(kernel, html, out);
            ASSERT_EQ(out, referenceStrip(html)) << "lane " << static_cast<int>(lane) << ": " << html;
        }
    }
}
