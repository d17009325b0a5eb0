// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pane's windows on the real engine: pages with a link or a button
// across the top of the pane, where clicks land, and what the page shown
// reports of itself.
#include "EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QWebEnginePage>

#include <map>
#include <set>
#include <unistd.h>

namespace quorlane::test {

inline constexpr char kOtherXid[] = "FEDCBA987654";

// A link across the top of the pane, where clicks land.
inline std::string LinkTo(const std::string &href, const std::string &attributes = "target='_blank'")
{
    return "<a id='go' " + attributes + " href='" + href
        + "' style='display:block;width:100%;height:60px'>go</a>";
}

inline std::string Button(const std::string &onclick, const std::string &id = "go")
{
    return "<button id='" + id + "' onclick=\"" + onclick
        + "\" style='display:block;width:100%;height:60px'>" + id + "</button>";
}

// The processes this one started, and theirs, that render pages.
inline std::size_t RendererProcesses()
{
    std::map<int, int> parentOf;
    std::set<int> renderers;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> afterName = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        parentOf[pid] = afterName.size() > 1 ? afterName[1].toInt() : 0;
        if (commandLine.readAll().contains("--type=renderer"))
            renderers.insert(pid);
    }
    std::size_t ours = 0;
    for (int pid : renderers) {
        for (int p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == getpid()) {
                ++ours;
                break;
            }
        }
    }
    return ours;
}

class PaneWindowsFixture : public EngineFixture {
protected:
    QList<QWebEnginePage *> Pages() const { return browser->findChildren<QWebEnginePage *>(); }
    std::size_t LivePages() const
    {
        std::size_t live = 0;
        for (QWebEnginePage *page : Pages())
            live += page->lifecycleState() != QWebEnginePage::LifecycleState::Discarded ? 1 : 0;
        return live;
    }
    std::string Shown() const { return browser->Page()->url().toString().toStdString(); }
    bool Shows(const std::string &path) const { return Shown() == server.Url(path); }
    QString PageText(const QString &script) { return test::RunScript(*browser, script).toString(); }
    // The page's own report of the subscriber its response was made for.
    void ServeReportingXid(const std::string &path, const std::string &body)
    {
        server.Handle(path, [body](const httplib::Request &request, httplib::Response &response) {
            response.set_content("<html><body style='margin:0'><p id='xid'>" + request.get_header_value("X-XID")
                                     + "</p>" + body + "</body></html>",
                                 "text/html");
        });
    }
    std::string XidShown()
    {
        return PageText(QStringLiteral("(document.getElementById('xid') || {}).textContent || ''")).toStdString();
    }
    // Clicks the page's element (by default "go") until the click is felt
    // (by default, a request reaches the server): the engine drops a press
    // that comes before a new page's first frame.
    void ClickGo(std::function<bool()> felt = {}, int feltWithinMs = 700, const QString &id = QStringLiteral("go"))
    {
        const std::size_t before = server.Requests().size();
        if (!felt)
            felt = [&] { return server.Requests().size() > before; };
        const QWebEnginePage *clicked = browser->Page();
        const QString present = QStringLiteral("!!document.getElementById('%1')").arg(id);
        ASSERT_TRUE(WaitUntil([&] { return test::RunScript(*browser, present).toBool(); }))
            << "no element " << id.toStdString() << " on " << Shown();
        ASSERT_TRUE(WaitUntil([&] {
            if (browser->Page() == clicked) // not yet in a new window
                test::ClickElement(*browser, id);
            return WaitUntil(felt, feltWithinMs);
        }));
    }
};

} // namespace quorlane::test
