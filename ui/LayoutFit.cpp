// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayoutFit.h"

#include <algorithm>

namespace quorlane {

FittedLayout FitLayout(int clientWidth, int clientHeight, int scrollBarWidth)
{
    FittedLayout layout;
    layout.verticalScrollBar = clientHeight < kPanelHeight;
    const int W = std::max(0, layout.verticalScrollBar ? clientWidth - scrollBarWidth : clientWidth);
    const int H = std::max(clientHeight, kPanelHeight);
    layout.contentWidth = W;
    layout.contentHeight = H;

    layout.PanelBottom = {0, H - kPanelHeight, W, kPanelHeight};
    layout.WebBrowser = {0, 0, W, H - kPanelHeight};
    layout.EditURL = {26, 40, W - 27, 21};
    layout.ButtonGO = {0, 114, W - 1, 25};
    layout.ButtonForward = {W - 56, 8, 56, 25};
    layout.GroupBox1 = {0, kPanelHeight - 54, W, 54};
    // The room between Back and Forward, 4 px clear of each.
    layout.ToolButtonNetwork = {61, 8, W - 121, 25};
    return layout;
}

Extent ClientSizeForPane(Extent pane)
{
    return {pane.width, pane.height + kPanelHeight};
}

Extent PaneThatFits(Extent pane, Extent room)
{
    return {std::clamp(room.width, 1, std::max(1, pane.width)),
            std::clamp(room.height - kPanelHeight, 1, std::max(1, pane.height))};
}

} // namespace quorlane
