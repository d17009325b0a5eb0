// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestCurl.h"

#include <QStringList>

#include <algorithm>

namespace quorlane {
namespace {

bool ReadAsIs(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')
        || QStringView(u"-_./:=@%+,").contains(ch);
}

// curl reads [] and {} in an address as ranges and lists of addresses to
// fetch in turn (an IPv6 host among them) unless told not to.
bool NeedsGlobOff(const QString &url)
{
    return std::any_of(url.begin(), url.end(), [](QChar ch) { return QStringView(u"[]{}").contains(ch); });
}

// "Name:" with nothing after it has curl drop the header; "Name;" sends it empty.
QString HeaderArgument(const HeaderField &field)
{
    const QString name = QString::fromStdString(field.name);
    if (field.value.empty())
        return name + u';';
    return name + QStringLiteral(": ") + QString::fromStdString(field.value);
}

} // namespace

// Browsers send a body with no GET or HEAD; any other method may have had one.
bool BodyMissingFromCommand(const RequestRecord &record)
{
    return record.method != "GET" && record.method != "HEAD";
}

QString ShellWord(const QString &word)
{
    if (!word.isEmpty() && !word.startsWith(u'=') && std::all_of(word.begin(), word.end(), ReadAsIs))
        return word; // zsh reads a word that starts with = as a command's path
    QString quoted;
    bool open = false;
    for (const QChar ch : word) {
        const bool escaped = ch == u'\'' || ch == u'\\';
        if (open == escaped) {
            quoted += u'\'';
            open = !open;
        }
        if (escaped)
            quoted += u'\\';
        quoted += ch;
    }
    if (open)
        quoted += u'\'';
    return quoted.isEmpty() ? QStringLiteral("''") : quoted;
}

QString CurlCommand(const RequestRecord &record)
{
    const QString method = QString::fromLatin1(record.method);
    const QString url = record.url.toString(QUrl::FullyEncoded);
    QStringList words{QStringLiteral("curl")};
    if (record.method == "HEAD")
        words << QStringLiteral("--head"); // curl waits for a body after -X HEAD
    else if (record.method != "GET" && !record.method.isEmpty())
        words << QStringLiteral("-X") << ShellWord(method);
    if (NeedsGlobOff(url))
        words << QStringLiteral("--globoff");
    words << ShellWord(url);
    for (const HeaderField &field : record.headersAdded)
        words << QStringLiteral("-H") << ShellWord(HeaderArgument(field));
    return words.join(u' ');
}

} // namespace quorlane
