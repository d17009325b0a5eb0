// SPDX-License-Identifier: GPL-3.0-or-later
// A request copied as a curl command: its method, its address and the
// headers the pane set, quoted so that every common shell (POSIX shells,
// zsh, fish) hands curl exactly those words, whatever the address and the
// values hold, and nothing else; a request that may have had a body is known
// to lack it.
#include "browser/RequestCurl.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

const std::vector<HeaderField> kBlock{
    {"X-XID", "0123456789AB"}, {"Accept-Language", "en-us"}, {"Cache-Control", "max-age=0"}};

struct CurlCase {
    const char *name;
    const char *method;
    const char *url;
    std::vector<HeaderField> headers;
    std::string command;            // as copied
    std::vector<std::string> words; // as curl receives them from the shell
    bool bodyMissing = false;       // its method may have had a body, not in the command
};

const std::vector<std::string> kBlockWords{"-H", "X-XID: 0123456789AB", "-H", "Accept-Language: en-us",
                                           "-H", "Cache-Control: max-age=0"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const CurlCase kCases[] = {
    {"a page with the block", "GET", "http://127.0.0.1:8080/next", kBlock,
     "curl http://127.0.0.1:8080/next -H 'X-XID: 0123456789AB' -H 'Accept-Language: en-us' "
     "-H 'Cache-Control: max-age=0'",
     std::vector<std::string>{"http://127.0.0.1:8080/next"} + kBlockWords},
    {"an image, no headers added, a query the shell would split", "GET", "http://h/i.png?a=1&b=2;c", {},
     "curl 'http://h/i.png?a=1&b=2;c'", {"http://h/i.png?a=1&b=2;c"}},
    {"a form's post: its body is missing", "POST", "http://h/submit", kBlock,
     "curl -X POST http://h/submit -H 'X-XID: 0123456789AB' -H 'Accept-Language: en-us' "
     "-H 'Cache-Control: max-age=0'",
     std::vector<std::string>{"-X", "POST", "http://h/submit"} + kBlockWords, true},
    {"a fetch's DELETE", "DELETE", "http://h/item/7", {}, "curl -X DELETE http://h/item/7",
     {"-X", "DELETE", "http://h/item/7"}, true},
    {"HEAD, which curl asks with --head", "HEAD", "http://h/", {}, "curl --head http://h/", {"--head", "http://h/"}},
    {"quotes, dollars, backticks and a bang in the address", "GET", "http://h/it's?q=$HOME&x=\"`id`\"!", {},
     "curl 'http://h/it'\\''s?q=$HOME&x=%22%60id%60%22!'", {"http://h/it's?q=$HOME&x=%22%60id%60%22!"}},
    {"an IPv6 host: curl's globbing off", "GET", "http://[::1]:8080/a", {}, "curl --globoff 'http://[::1]:8080/a'",
     {"--globoff", "http://[::1]:8080/a"}},
    {"header values the shell would read", "GET", "http://h/",
     {{"X-XID", "0123'$(id)`x`\\"}, {"Accept-Language", "fr; q=0.5 # not a comment"}},
     "curl http://h/ -H 'X-XID: 0123'\\''$(id)`x`'\\\\ -H 'Accept-Language: fr; q=0.5 # not a comment'",
     {"http://h/", "-H", "X-XID: 0123'$(id)`x`\\", "-H", "Accept-Language: fr; q=0.5 # not a comment"}},
    {"an empty value, sent empty rather than dropped", "GET", "http://h/", {{"Accept-Language", ""}},
     "curl http://h/ -H 'Accept-Language;'", {"http://h/", "-H", "Accept-Language;"}},
};

RequestRecord RecordOf(const CurlCase &c)
{
    RequestRecord record;
    record.method = c.method;
    record.url = QUrl(QString::fromUtf8(c.url));
    record.resourceType = c.headers.empty() ? Info::ResourceTypeImage : Info::ResourceTypeMainFrame;
    record.identity = c.headers.empty() ? Identity::SubResource : Identity::Added;
    record.headersAdded = c.headers;
    return record;
}

struct Shell {
    const char *run;      // with the script's name after it
    const char *function; // curl as a function that prints each of its words, NUL-ended
};
const Shell kShells[] = {
    {"/bin/sh", "curl() { printf '%s\\0' \"$@\"; }"},
    {"/bin/bash", "curl() { printf '%s\\0' \"$@\"; }"},
    {"/usr/bin/zsh -f", "curl() { printf '%s\\0' \"$@\"; }"},
    {"/usr/bin/fish --no-config", "function curl; printf '%s\\0' $argv; end"},
};

// What `shell` hands curl when it runs the command.
std::vector<std::string> WordsGivenToCurl(const Shell &shell, const QString &command)
{
    QTemporaryFile script;
    if (!script.open())
        return {"<no script file>"};
    script.write(QByteArray(shell.function) + '\n' + command.toUtf8() + '\n');
    script.close();
    const std::string run = std::string(shell.run) + " " + script.fileName().toStdString();
    std::FILE *out = popen(run.c_str(), "r");
    if (!out)
        return {"<no shell>"};
    std::string text;
    for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out))
        text.push_back(static_cast<char>(ch));
    if (pclose(out) != 0)
        return {"<the shell failed>", text};
    std::vector<std::string> words;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(text.substr(start, end - start));
    return words;
}

TEST(RequestCurlTest, TheCommandIsTheRequestAsSentQuotedForTheShell)
{
    for (const CurlCase &c : kCases) {
        const QString command = CurlCommand(RecordOf(c));
        EXPECT_EQ(command.toStdString(), c.command) << c.name;
        EXPECT_EQ(BodyMissingFromCommand(RecordOf(c)), c.bodyMissing) << c.name;
        for (const Shell &shell : kShells)
            EXPECT_EQ(WordsGivenToCurl(shell, command), c.words) << c.name << " in " << shell.run;
    }
}

TEST(RequestCurlTest, AWordIsQuotedOnlyWhereTheShellWouldReadIt)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://h/a-b_c.d/e%20f", "http://h/a-b_c.d/e%20f"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"a\\b", "'a'\\\\'b'"},
        {"'", "\\'"},
        {"=x", "'=x'"},
        {"*", "'*'"},
        {"~/x", "'~/x'"},
        {"a\tb", "'a\tb'"},
    };
    for (const auto &[word, quoted] : cases)
        EXPECT_EQ(ShellWord(QString::fromUtf8(word)).toStdString(), quoted) << word;
}

} // namespace
} // namespace quorlane
