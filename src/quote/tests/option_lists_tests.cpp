// The README and the manual pages (in English and in Russian) list kliche-quote's options
// by hand: in the usage forms, each option with its values, in brackets when it may be
// left out, and in the manual's options section, each option described. They are held to
// the tool's own table, as the usage that `--help` makes from it is, so that an option or
// a value added there cannot be forgotten here.

#include "quote/quote_options.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kliche::quotetool;

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

const QuoteOption* optionNamed(std::string_view name) {
    for (const QuoteOption* option : kQuoteOptions)
        if (option->name == name) return option;
    return nullptr;
}

// An option as a usage form shows it, one way for every language: "[--holes …]" for
// any placeholder of a free value ("N", "FILE|FOLDER", "файл|папка"), the values as they
// stand ("--urgent weekdays|days-off").
std::string shown(const QuoteOption& option, bool bracketed) {
    std::string text(option.name);
    if (!option.placeholder.empty()) text += " …";
    for (const OptionValue& value : option.values)
        (text += &value == &option.values.front() ? " " : "|") += value.text;
    return bracketed ? "[" + text + "]" : text;
}

// The options of one usage form, shown as above; an unknown option as it stands.
std::vector<std::string> shownOptions(const std::string& form) {
    const std::vector<std::string> w = words(form);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const bool bracketed = w[i].starts_with("[");
        std::string name = w[i].substr(bracketed ? 1 : 0);
        bool closed = name.ends_with("]");
        if (closed) name.pop_back();
        if (!name.starts_with("-")) continue;
        const QuoteOption* option = optionNamed(name);
        if (!option) {
            out.push_back(w[i]);
            continue;
        }
        std::string value;
        if (option->takesValue() && !closed && i + 1 < w.size() && !w[i + 1].starts_with("-")) {
            value = w[++i];
            closed = value.ends_with("]");
            if (closed) value.pop_back();
        }
        if (bracketed && !closed) {
            out.push_back(w[i] + " (no closing bracket)");
            continue;
        }
        std::string text = name;
        if (!value.empty()) text += " " + (option->placeholder.empty() ? value : "…");
        out.push_back(bracketed ? "[" + text + "]" : text);
    }
    return out;
}

// What each usage form lists: the options of one order, or those of a batch.
std::vector<std::string> expectedOptions(bool batch) {
    std::vector<std::string> out;
    for (const QuoteOption* option : kQuoteOptions) {
        const bool listed = batch ? option->place == Place::anyRun || option->place == Place::batch
                                  : option->place == Place::anyRun ||
                                        option->place == Place::oneRun ||
                                        option->place == Place::order;
        if (listed)
            out.push_back(shown(*option, !option->required && option->place != Place::batch));
    }
    return out;
}

// One line for each usage form that lists other options than the table, or other values;
// and one if the usage of one order or of a batch is missing.
std::vector<std::string> usageFaults(const std::vector<std::string>& forms) {
    std::vector<std::string> faults;
    bool order = false, batch = false;
    for (const std::string& form : forms) {
        const std::vector<std::string> w = words(form);
        if (std::find(w.begin(), w.end(), std::string(kHelpNames[0])) != w.end()) continue;
        const bool isBatch = std::find(w.begin(), w.end(), std::string(kBatch.name)) != w.end();
        (isBatch ? batch : order) = true;
        const std::string found = joined(shownOptions(form));
        const std::string expected = joined(expectedOptions(isBatch));
        if (found != expected)
            faults.push_back("lists\n  " + found + "\nwhere the tool takes\n  " + expected);
    }
    if (!order) faults.push_back("no usage of one order");
    if (!batch) faults.push_back("no usage of a batch");
    return faults;
}

// One line for each option the tool takes that the descriptions leave out, or one they
// describe that it does not take.
std::vector<std::string> describedFaults(const std::set<std::string>& described) {
    std::set<std::string> expected(std::begin(kHelpNames), std::end(kHelpNames));
    for (const QuoteOption* option : kQuoteOptions)
        expected.emplace(option->name);
    std::vector<std::string> faults;
    for (const std::string& name : expected)
        if (!described.count(name)) faults.push_back("does not describe " + name);
    for (const std::string& name : described)
        if (!expected.count(name)) faults.push_back("describes " + name + ", not an option");
    return faults;
}

// The text of a line of a manual page: a font macro's arguments joined as the macro sets
// them (.BR and the like without spaces), the escapes of a dash and of the fonts removed.
std::string roffText(const std::string& line) {
    std::string text;
    if (line.starts_with(".")) {
        const std::size_t space = line.find(' ');
        const std::string macro = line.substr(1, space == std::string::npos ? space : space - 1);
        const bool alternating = macro == "BR" || macro == "RB" || macro == "BI" || macro == "IB" ||
                                 macro == "IR" || macro == "RI";
        if (macro != "B" && macro != "I" && !alternating) return "";
        std::vector<std::string> args;
        bool quoted = false;
        std::string arg;
        bool inArg = false;
        for (std::size_t i = space == std::string::npos ? line.size() : space + 1; i < line.size();
             ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                inArg = true;
            } else if (c == ' ' && !quoted) {
                if (inArg) args.push_back(arg);
                arg.clear();
                inArg = false;
            } else {
                arg += c;
                inArg = true;
            }
        }
        if (inArg) args.push_back(arg);
        for (const std::string& a : args)
            text += (text.empty() || alternating ? "" : " ") + a;
    } else {
        text = line;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
        } else if (text.compare(i, 2, "\\f") == 0 && i + 2 < text.size()) {
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct ManualLists {
    std::vector<std::string> usageForms;
    std::set<std::string> described; // the options named by the tags of the options section
};

ManualLists manualLists(const std::string& page, const std::string& synopsis,
                        const std::string& options) {
    ManualLists found;
    std::istringstream lines(page);
    std::string section, form;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH ")) {
            section = line.substr(4);
            continue;
        }
        if (section == synopsis) {
            if (line == ".br") {
                found.usageForms.push_back(form);
                form.clear();
            } else {
                form += " " + roffText(line);
            }
        } else if (section == options) {
            if (tagNext)
                for (std::string w : words(roffText(line))) {
                    if (w.ends_with(",")) w.pop_back();
                    if (w.starts_with("-")) found.described.insert(w);
                }
            tagNext = line == ".TP";
        }
    }
    if (!form.empty()) found.usageForms.push_back(form);
    return found;
}

// The usage forms that open `kliche-quote --help`: each begins with the program's name,
// and its options wrap onto the lines after it.
std::vector<std::string> helpUsage(const std::string& help) {
    std::istringstream lines(help.substr(0, help.find("\n\n")));
    std::vector<std::string> forms;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> w = words(line);
        if (forms.empty() || std::find(w.begin(), w.end(), "kliche-quote") != w.end())
            forms.emplace_back();
        forms.back() += " " + line;
    }
    return forms;
}

// The README's usage: the commands of the first block of shell lines after its heading,
// a line ending in a backslash continued on the next.
std::vector<std::string> readmeUsage(const std::string& readme) {
    std::istringstream lines(
        readme.substr(readme.find("### The same price from the command line")));
    std::vector<std::string> forms;
    std::string form;
    bool inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            if (inBlock) break;
            inBlock = true;
            continue;
        }
        if (!inBlock) continue;
        const bool continued = line.ends_with("\\");
        form += " " + line.substr(0, line.size() - (continued ? 1 : 0));
        if (!continued) {
            forms.push_back(form);
            form.clear();
        }
    }
    return forms;
}

TEST(OptionLists, HelpManualPagesAndReadmeListTheToolsOwnOptions) {
    const fs::path source = KLICHE_SOURCE_DIR;
    {
        SCOPED_TRACE("kliche-quote --help");
        kliche::testprocess::ChildSpec spec;
        spec.program = kliche::buildtree::quoteTool;
        spec.arguments = {"--help"};
        const kliche::testprocess::ChildRun help = kliche::testprocess::runChild(spec);
        ASSERT_EQ(help.status, 0) << help.err;
        for (const std::string& fault : usageFaults(helpUsage(help.out)))
            ADD_FAILURE() << fault;
    }
    {
        SCOPED_TRACE("README.md");
        const std::string readme = readText(source / "README.md");
        ASSERT_FALSE(readme.empty());
        for (const std::string& fault : usageFaults(readmeUsage(readme)))
            ADD_FAILURE() << fault;
    }
    const struct {
        const char* file;
        const char* synopsis;
        const char* options;
    } pages[] = {
        {"data/man/kliche-quote.1.in", "SYNOPSIS", "OPTIONS"},
        {"data/man/ru/kliche-quote.1.in", "СИНТАКСИС", "ПАРАМЕТРЫ"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        const std::string text = readText(source / page.file);
        ASSERT_FALSE(text.empty());
        const ManualLists found = manualLists(text, page.synopsis, page.options);
        for (const std::string& fault : usageFaults(found.usageForms))
            ADD_FAILURE() << fault;
        for (const std::string& fault : describedFaults(found.described))
            ADD_FAILURE() << fault;
    }
}

// The check itself: a usage that leaves out an option or a value, brackets a required
// option, or names an option the tool does not take is caught, whatever its placeholders.
TEST(OptionLists, TheCheckCatchesAUsageThatDiffersFromTheTable) {
    const std::string order = joined(expectedOptions(false));
    const std::string batch = joined(expectedOptions(true));
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        const char* name;
        std::vector<std::string> forms;
        std::size_t faults;
    } cases[] = {
        {"the table's own", {order, batch}, 0},
        {"placeholders of another language",
         {replaced(replaced(order, "--prices …", "--prices FILE|FOLDER"), "--size …", "--size WxH"),
          replaced(batch, "--prices …", "--prices файл|папка")},
         0},
        {"a value left out", {replaced(order, "|days-off", ""), batch}, 1},
        {"a value too many", {replaced(order, "|1.75", "|1.5|1.75"), batch}, 1},
        {"an option left out", {replaced(order, " [--deep]", ""), batch}, 1},
        {"a required option in brackets", {replaced(order, "--size …", "[--size …]"), batch}, 1},
        {"an optional one without", {replaced(order, "[--bevel]", "--bevel"), batch}, 1},
        {"an option without its value", {order, replaced(batch, "[--prices …]", "[--prices]")}, 1},
        {"an option the tool does not take", {order + " [--colour]", batch}, 1},
        {"two options swapped",
         {replaced(order, "[--bevel] [--milling]", "[--milling] [--bevel]"), batch},
         1},
        {"no usage of a batch", {order}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usageFaults(c.forms).size(), c.faults);
    }
    std::set<std::string> described(std::begin(kHelpNames), std::end(kHelpNames));
    for (const QuoteOption* option : kQuoteOptions)
        described.emplace(option->name);
    EXPECT_TRUE(describedFaults(described).empty());
    described.erase(std::string(kUrgent.name));
    described.emplace("--colour");
    EXPECT_EQ(describedFaults(described).size(), 2u);
}

} // namespace
