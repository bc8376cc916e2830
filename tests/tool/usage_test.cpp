/*
 * Holds the manual page and the usage text to the same list of commands, options and exit
 * statuses. The page is cut into its tagged paragraphs, with the markup taken out by as_read(), so
 * that tags and texts compare directly with each entry's form and summary.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool/usage.h"

namespace {

// A line of the manual page as it reads: font changes gone, escaped hyphens plain.
std::string as_read(std::string line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A font change is three characters, such as \fB: two are skipped here and the third by
        // the loop. One cut short by the end of the line is copied as it stands.
        if (line.compare(i, 2, "\\f") == 0 && i + 2 < line.size()) {
            i += 2;
            continue;
        }
        if (line.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
            continue;
        }
        out += line[i];
    }
    return out;
}

// Each tagged paragraph (.TP) of the page: its tag as it reads, and its text as one line.
std::map<std::string, std::string> tagged_paragraphs(const std::string& page)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < page.size()) {
        const std::size_t end = page.find('\n', start);
        lines.push_back(page.substr(start, end - start));
        // A last line without a newline ends the loop here; npos + 1 would wrap to 0 and start the
        // page again.
        start = end == std::string::npos ? page.size() : end + 1;
    }
    std::map<std::string, std::string> paragraphs;
    // Written as i + 1 < size so that a tag line always follows and an empty page does not wrap
    // below zero.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        std::string text;
        // The text starts after the tag line and stops at the next line that begins with a dot. If
        // a tag occurs twice, the later paragraph replaces the earlier.
        for (std::size_t k = i + 2; k < lines.size() && !lines[k].starts_with("."); ++k)
            text += (text.empty() ? "" : " ") + as_read(lines[k]);
        paragraphs[as_read(lines[i + 1])] = text;
    }
    return paragraphs;
}

}  // namespace

TEST(Usage, TheManualPageGivesEveryEntryOfTheUsageWithItsSummary)
{
    const std::string page = file_bytes(TORNAVEX_SOURCE_DIR "/man/tornavex-puzzles.1");
    // A page that could not be read stops the test here, not at the first entry looked up.
    ASSERT_FALSE(page.empty());
    const std::map<std::string, std::string> paragraphs = tagged_paragraphs(page);
    for (const auto entries : {usage_commands(), usage_options(), usage_exit_statuses()}) {
        for (const UsageEntry& entry : entries) {
            SCOPED_TRACE(std::string(entry.form));
            const auto found = paragraphs.find(std::string(entry.form));
            ASSERT_NE(found, paragraphs.end()) << "no paragraph for it in the manual page";
            // The page may say more after the summary, but must open with it.
            EXPECT_TRUE(found->second.starts_with(entry.summary)) << found->second;
        }
    }
}

TEST(Usage, TheUsageTextGivesEveryEntryOnALineOfItsOwn)
{
    const std::string text = usage_text();
    for (const auto entries : {usage_commands(), usage_options(), usage_exit_statuses()}) {
        for (const UsageEntry& entry : entries) {
            SCOPED_TRACE(std::string(entry.form));
            // The spaces on both sides keep a form from matching inside a longer word.
            const std::size_t at = text.find("  " + std::string(entry.form) + " ");
            ASSERT_NE(at, std::string::npos);
            const std::size_t line_end = text.find('\n', at);
            EXPECT_TRUE(text.substr(at, line_end - at).ends_with(entry.summary));
            // The two leading spaces count towards the 80. A line without a newline gives npos and
            // fails here, so the last line needs one too.
            EXPECT_LE(line_end - at, 80u) << "wider than a terminal";
        }
    }
}
