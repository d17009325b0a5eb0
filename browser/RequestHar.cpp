// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestHar.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace quorlane {
namespace {

QJsonObject NameValue(const QString &name, const QString &value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

QJsonArray Headers(const RequestRecord &record)
{
    QJsonArray headers;
    for (const HeaderField &field : record.headersAdded)
        headers.append(NameValue(QString::fromStdString(field.name), QString::fromStdString(field.value)));
    return headers;
}

QJsonArray QueryString(const QUrl &url)
{
    QJsonArray pairs;
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs.append(NameValue(name, value));
    return pairs;
}

QJsonObject Request(const RequestRecord &record)
{
    return {
        {QStringLiteral("method"), QString::fromLatin1(record.method)},
        {QStringLiteral("url"), record.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("httpVersion"), QStringLiteral("HTTP/1.1")},
        {QStringLiteral("cookies"), QJsonArray()},
        {QStringLiteral("headers"), Headers(record)},
        {QStringLiteral("queryString"), QueryString(record.url)},
        {QStringLiteral("headersSize"), -1},
        {QStringLiteral("bodySize"), -1},
    };
}

QJsonObject Response(const RequestRecord &record)
{
    return {
        {QStringLiteral("status"), record.status},
        {QStringLiteral("statusText"), record.status == 0 ? OutcomeName(record.outcome) : QString()},
        {QStringLiteral("httpVersion"), QString()},
        {QStringLiteral("cookies"), QJsonArray()},
        {QStringLiteral("headers"), QJsonArray()},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("size"), 0}, {QStringLiteral("mimeType"), QString()}}},
        {QStringLiteral("redirectURL"), record.redirectedTo.toString(QUrl::FullyEncoded)},
        {QStringLiteral("headersSize"), -1},
        {QStringLiteral("bodySize"), -1},
    };
}

QJsonObject Entry(const RequestRecord &record, const QDateTime &startedAt)
{
    QJsonObject entry{
        {QStringLiteral("startedDateTime"),
         startedAt.addMSecs(record.msSinceStart).toString(Qt::ISODateWithMs)},
        {QStringLiteral("time"), 0},
        {QStringLiteral("request"), Request(record)},
        {QStringLiteral("response"), Response(record)},
        {QStringLiteral("cache"), QJsonObject()},
        {QStringLiteral("timings"),
         QJsonObject{{QStringLiteral("send"), 0}, {QStringLiteral("wait"), 0}, {QStringLiteral("receive"), 0}}},
        {QStringLiteral("_id"), static_cast<qint64>(record.id)},
        {QStringLiteral("_kind"), KindName(record.kind)},
        {QStringLiteral("_resourceType"), ResourceTypeName(record.resourceType)},
        {QStringLiteral("_identity"), IdentityName(record.identity)},
    };
    if (!record.message.isEmpty())
        entry.insert(QStringLiteral("_message"), record.message);
    if (record.navigation != 0 && record.navigation != record.id)
        entry.insert(QStringLiteral("_navigation"), static_cast<qint64>(record.navigation));
    return entry;
}

} // namespace

QJsonDocument HarOf(const std::vector<RequestRecord> &records, const QDateTime &startedAt, std::size_t dropped,
                    const QString &version)
{
    QJsonArray entries;
    for (const RequestRecord &record : records)
        entries.append(Entry(record, startedAt));
    const QJsonObject log{
        {QStringLiteral("version"), QStringLiteral("1.2")},
        {QStringLiteral("creator"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Quorlane Simulator")}, {QStringLiteral("version"), version}}},
        {QStringLiteral("entries"), entries},
        {QStringLiteral("_droppedRequests"), static_cast<qint64>(dropped)},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("log"), log}});
}

} // namespace quorlane
