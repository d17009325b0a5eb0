// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaneView.h"

namespace quorlane {

void PaneView::SetPage(QWebEnginePage *page)
{
    setPage(page);
    hasPage_ = page != nullptr;
}

void PaneView::showEvent(QShowEvent *event)
{
    if (hasPage_)
        QWebEngineView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void PaneView::hideEvent(QHideEvent *event)
{
    if (hasPage_)
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

} // namespace quorlane
