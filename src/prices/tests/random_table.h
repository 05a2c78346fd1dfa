#pragma once
// Random well-formed markup for the tests of the pass over unneeded ods tables.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kliche::testfiles {

// Random well-formed content of a table passed over: elements with short and long
// names (the byte scan goes sixteen bytes at a time), end tags with blanks, attribute
// values holding '>', "/>" and the other quote, comments, CDATA and processing
// instructions that hold markup, entities and line breaks. Returns the content and the
// positions of its plain end tags ("</name>"), for the test to damage one.
struct RandomTable {
    std::string xml;
    std::vector<std::size_t> endTags;
};

inline RandomTable randomTable(std::mt19937& random, std::size_t minBytes) {
    static const char* const names[] = {"tb:table-row",
                                        "tb:table-cell",
                                        "text:p",
                                        "a",
                                        "tb:covered-table-cell",
                                        "text:span-with-a-rather-long-name-for-a-tag",
                                        "tb:table"};
    static const char* const attributes[] = {R"( office:value-type="float" office:value="12.5")",
                                             R"( x='a>b/>')",
                                             R"( y="q'/>'")",
                                             "\n\tz = \"1\"",
                                             R"( tb:style-name="ce1")",
                                             "",
                                             ""};
    static const char* const texts[] = {"x &gt; y",
                                        "&lt;/tb:table&gt;",
                                        "Примечание 7",
                                        " > ",
                                        "a\r\nb",
                                        "",
                                        "<!-- </tb:table> <a> -->",
                                        "<![CDATA[</tb:table><b>]]>",
                                        "<?pi </tb:table>?>",
                                        "\n"};
    const auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    RandomTable t;
    t.xml =
        R"(<tb:table xmlns:tb="urn:oasis:names:tc:opendocument:xmlns:table:1.0" tb:name="Случайная">)";
    std::vector<std::string> open;
    while (t.xml.size() < minBytes || !open.empty()) {
        const unsigned r = random() % 10;
        if (t.xml.size() < minBytes && open.size() < 12 && r < 4) {
            const std::string name = pick(names);
            t.xml += "<" + name + pick(attributes) + ">";
            open.push_back(name);
        } else if (t.xml.size() < minBytes && r < 6) {
            t.xml +=
                std::string("<") + pick(names) + pick(attributes) + (random() % 2 ? "/>" : " />");
        } else if (t.xml.size() < minBytes && r < 8) {
            t.xml += pick(texts);
        } else if (!open.empty()) {
            if (random() % 4 == 0) {
                t.xml += "</" + open.back() + (random() % 2 ? " >" : "\n>");
            } else {
                t.endTags.push_back(t.xml.size());
                t.xml += "</" + open.back() + ">";
            }
            open.pop_back();
        }
    }
    return t.xml += "</tb:table>", t;
}

} // namespace kliche::testfiles
