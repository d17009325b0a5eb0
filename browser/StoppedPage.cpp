// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoppedPage.h"

namespace quorlane {

StoppedPage::StoppedPage(QWidget *parent)
    : QLabel(parent)
{
    setText(tr("<p><b>This page stopped working.</b></p><p>Press GO to load it again.</p>"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(8);
    setAutoFillBackground(true);
    QPalette paper = palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    setPalette(paper);
    hide();
}

} // namespace quorlane
