// SPDX-License-Identifier: GPL-3.0-or-later
// Back and Forward as real push buttons over a scripted control, switched as
// the window switches them: the enable rules of the state table, with clicks
// that a disabled button ignores.
#include "ui/ButtonSwitch.h"

#include "support/FakeWebBrowser.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

struct Buttons {
    bool back;
    bool forward;
    bool operator==(const Buttons &) const = default;
};

enum class Event { BackOk, BackFail, ForwardOk, ForwardFail };

// The two buttons wired as the window wires them.
class HistoryButtons {
public:
    HistoryButtons()
    {
        auto *layout = new QVBoxLayout(&window_);
        layout->addWidget(&back_);
        layout->addWidget(&forward_);
        QObject::connect(&back_, &QPushButton::clicked, [this] {
            ButtonSwitch clicked(&back_), opposite(&forward_);
            StepHistory(browser_, HistoryDirection::Back, clicked, opposite);
        });
        QObject::connect(&forward_, &QPushButton::clicked, [this] {
            ButtonSwitch clicked(&forward_), opposite(&back_);
            StepHistory(browser_, HistoryDirection::Forward, clicked, opposite);
        });
        window_.show();
    }

    Buttons Apply(Buttons from, Event event)
    {
        back_.setEnabled(from.back);
        forward_.setEnabled(from.forward);
        browser_.failures.clear();
        const bool isBack = event == Event::BackOk || event == Event::BackFail;
        if (event == Event::BackFail || event == Event::ForwardFail)
            browser_.failures[isBack ? "GoBack" : "GoForward"] = kE_FAIL;
        QTest::mouseClick(isBack ? &back_ : &forward_, Qt::LeftButton);
        return {back_.isEnabled(), forward_.isEnabled()};
    }

    const test::FakeWebBrowser &Browser() const { return browser_; }

private:
    QWidget window_;
    QPushButton back_{QStringLiteral("Back")}, forward_{QStringLiteral("Forward")};
    test::FakeWebBrowser browser_;
};

TEST(HistoryButtonsTest, EnableRulesFollowTheStateTable)
{
    const Buttons S1{true, true}, S2{false, true}, S3{true, false}, S4{false, false};
    struct Row {
        Buttons from;
        Event event;
        Buttons to;
        std::size_t controlCalls;
    };
    const Row table[] = {
        {S1, Event::BackOk, S1, 1},      {S1, Event::BackFail, S2, 1},    {S1, Event::ForwardOk, S1, 1},
        {S1, Event::ForwardFail, S3, 1}, {S2, Event::ForwardOk, S1, 1},   {S2, Event::ForwardFail, S4, 1},
        {S3, Event::BackOk, S1, 1},      {S3, Event::BackFail, S4, 1},
        // A disabled button takes no click: the control is not called and nothing changes.
        {S2, Event::BackOk, S2, 0},      {S3, Event::ForwardFail, S3, 0}, {S4, Event::BackOk, S4, 0},
        {S4, Event::ForwardOk, S4, 0},
    };
    for (const auto &row : table) {
        HistoryButtons buttons;
        const Buttons to = buttons.Apply(row.from, row.event);
        const auto label = ::testing::Message() << "from (" << row.from.back << "," << row.from.forward
                                                << ") event " << static_cast<int>(row.event);
        EXPECT_EQ(to, row.to) << label;
        EXPECT_EQ(buttons.Browser().calls.size(), row.controlCalls) << label;
    }
}

} // namespace
} // namespace quorlane
