// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWebEngineView>

namespace quorlane {

// A web view that leaves the engine alone until it is given a page. Hiding
// a plain view asks it for its page (some Qt releases, 6.8 among them, send
// a hide event even to a view that was never shown), and a view without one
// makes a page of the default profile: the whole engine would start before
// the window is first painted, for a page that is never used.
class PaneView : public QWebEngineView {
public:
    explicit PaneView(QWidget *parent = nullptr) : QWebEngineView(parent) {}

    void SetPage(QWebEnginePage *page);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool hasPage_ = false;
};

} // namespace quorlane
