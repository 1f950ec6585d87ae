#include <gtest/gtest.h>

#include "core/search/StripHTMLTags.h"
#include "core/text/Cp1252.h"

using namespace qd;

TEST(StripHTMLTags, TagsEntitiesAndTheDroppedCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a &lt; b", "a < b"},
        {"&amp;amp;", "&amp;"},
        {"x&gt;y", "x>y"},
        {"&lt b", "<b"},                  // the blank after the entity name goes
        {"&lt;x", "<x"},
        {"&nbsp;x", "&nbsp;x"},
        {"&#160;x", "&#160;x"},
        {"&quot;", "&quot;"},
        {"a & b", "a & b"},
        {"&", "&"},
        {"&LT;", "&LT;"},                 // names with their letter case only
        {"&ltx;", "&ltx;"},               // the letter run is the name
        {"<p>Hallo <b>Welt</b></p>", "Hallo Welt"},
        {"a < b", "a < b"},
        {"a <b", "a "},
        {"a <", "a "},
        {"abc<def", "abc"},
        {"&lt;<b>x</b>", "<x"},           // a tag after the entity: nothing dropped
        {"&lt&gt;", "<>"},                // an entity after the entity: nothing dropped
        {"a&lt", "a<"},
        {"&lt&nbsp;", "<nbsp;"},          // the ampersand of a non-entity is the dropped character
        {"&lt< b", "< b"},                // "< " is plain text, so its bracket is dropped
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
