#include "testing/pdf_text.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

namespace kliche::testfiles {

std::string pdfText(const std::filesystem::path& pdf) {
    testprocess::ChildSpec spec;
    spec.program = KLICHE_PDFTOTEXT;
    spec.arguments = {"-layout", "-enc", "UTF-8", pdf.string(), "-"};
    const testprocess::ChildRun run = testprocess::runChild(spec);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::string wordsOf(const std::string& text) {
    std::string spaced = text;
    for (const std::string group : {"\u202F", "\u00A0"})
        for (std::size_t at = spaced.find(group); at != std::string::npos;
             at = spaced.find(group, at))
            spaced.replace(at, group.size(), " ");
    std::string words;
    for (const char c : spaced) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += c;
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

} // namespace kliche::testfiles
