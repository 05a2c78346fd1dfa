/*
 * Writes a priced order as one JSON object straight onto the end of the caller's string, with no
 * document tree in between. Small local lambdas put the separators, keys, counts and string
 * arrays, while the values come from the order, its cost result and the texts that quoteTexts
 * builds once. The order of the calls fixes the order of the members.
 */
#include "quote/quote_json.h"

#include "convert/json_text.h"
#include "cost/price_terms.h"

#include <charconv>
#include <string_view>

namespace kliche::quotetool {

void appendJson(std::string& out, const PricedOrder& q, bool oneLine) {
    const CostResult& r = q.result;
    const std::string_view next = oneLine ? ", " : ",\n  ";
    // Puts the separator before the key, so it serves each member except the first, "ticked",
    // which follows the opening brace directly.
    const auto name = [&](std::string_view key) {
        out += next;
        out += key;
    };
    const auto count = [&](unsigned value) {
        char buf[16];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    };
    const auto strings = [&](const auto& texts, const auto& text) {
        out += '[';
        bool first = true;
        for (const auto& t : texts) {
            if (!first) out += ", ";
            first = false;
            appendJsonString(out, text(t));
        }
        out += ']';
    };
    const QuoteTexts texts = quoteTexts(q);
    out += oneLine ? "{" : "{\n  ";
    out += "\"ticked\": ";
    strings(q.ticked, [](const ChosenOption& o) -> const std::u16string& { return o.caption; });
    name("\"width\": ");
    appendJsonString(out, q.widthText);
    name("\"height\": ");
    appendJsonString(out, q.heightText);
    name("\"counterMatrices\": ");
    count(r.Kol_KM);
    name("\"holes\": ");
    count(r.Kol_Otv);
    name("\"terms\": {");
    for (const PriceTerm& term : kPriceTerms) {
        // The comma test compares addresses with the table's first entry, so term has to stay a
        // reference.
        if (&term != &kPriceTerms.front()) out += ", ";
        out += '"';
        out += term.jsonKey;
        out += "\": ";
        appendJsonNumber(out, r.*term.amount);
    }
    out += '}';
    name("\"total\": ");
    appendJsonNumber(out, r.Zena_pl);
    name("\"text\": ");
    appendJsonString(out, q.total);
    name("\"buildUp\": ");
    strings(texts.buildUp,
            [](const std::u16string& line) -> const std::u16string& { return line; });
    // The detailed quote is written twice ("quote" and "detailedText"): escaped once.
    const std::size_t detailedAt =
        out.size() + next.size() + std::string_view("\"quote\": ").size();
    name("\"quote\": ");
    appendJsonString(out, texts.detailed);
    const std::size_t detailedLength = out.size() - detailedAt;
    name("\"customerText\": ");
    appendJsonString(out, texts.customer);
    name("\"detailedText\": ");
    // Copied by position, since out may have been reallocated meanwhile; the range includes the
    // string's quotes.
    out.append(out, detailedAt, detailedLength);
    out += oneLine ? "}\n" : "\n}\n";
}

} // namespace kliche::quotetool
