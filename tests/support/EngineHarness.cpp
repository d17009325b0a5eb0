// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineHarness.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace quorlane::test {

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // qWaitFor processes events in slices until the condition is true or the timeout passes.
    return QTest::qWaitFor(condition, timeoutMs);
}

QVariant RunScript(TWebBrowser &browser, const QString &script)
{
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously. The callback stores the value and sets `done`, which
    // WaitUntil polls for; on a timeout an empty QVariant is returned.
    browser.Page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "script did not finish: " << script.toStdString();
    return result;
}

void ClickElement(TWebBrowser &browser, const QString &elementId)
{
    // The script returns the element's centre in viewport coordinates as a two-item array. A
    // missing element makes the script fail, and the result is then not a two-item list.
    const QVariantList box = RunScript(browser, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                               ".getBoundingClientRect();"
                                                               "return [r.left + r.width/2, r.top + r.height/2];})()")
                                                    .arg(elementId))
                                 .toList();
    ASSERT_EQ(box.size(), 2) << "no element " << elementId.toStdString();
    const QPoint point(static_cast<int>(box[0].toDouble()), static_cast<int>(box[1].toDouble()));
    // When the view has a focus proxy, that widget receives the mouse input; otherwise the view
    // does.
    QWidget *target = browser.View()->focusProxy() ? browser.View()->focusProxy() : browser.View();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
}

bool SaveLinkFromPanesMenu(TWebBrowser &browser, QPoint point)
{
    QWidget *pane = browser.View()->focusProxy() ? browser.View()->focusProxy() : browser.View();
    // DownloadLinkToDisk is the page action behind the menu's Save link entry.
    QAction *saveLink = browser.Page()->action(QWebEnginePage::DownloadLinkToDisk);
    QMenu *menu = nullptr;
    // The engine drops a press that comes before the page's first frame.
    const bool shown = WaitUntil([&] {
        QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, point);
        return WaitUntil(
            [&] {
                // The menu is any visible top-level QMenu that holds the Save link action.
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    if (auto *open = qobject_cast<QMenu *>(window);
                        open && open->isVisible() && open->actions().contains(saveLink))
                        menu = open;
                }
                return menu != nullptr;
            },
            1000);
    });
    if (!shown)
        return false;
    saveLink->trigger();
    // The menu is closed after the choice, so no open menu is left behind.
    menu->close();
    return true;
}

std::size_t CountWithHeader(const std::vector<RecordedRequest> &requests, const std::string &header)
{
    std::size_t count = 0;
    // Only the header's presence is counted; the paths of the requests are not checked.
    for (const auto &request : requests)
        count += request.Has(header) ? 1 : 0;
    return count;
}

} // namespace quorlane::test
