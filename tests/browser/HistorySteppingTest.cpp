// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/HistoryStepping.h"

#include "support/FakeWebBrowser.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorlane {
namespace {

struct Button : EnableSwitch {
    void SetEnabled(bool value) override { enabled = value; }
    bool enabled = true;
};

TEST(HistorySteppingTest, EveryKindOfFailureIsSwallowedAndDisablesTheClickedButton)
{
    class ThrowingBrowser : public test::FakeWebBrowser {
    public:
        HRESULT GoBack() override { throw std::runtime_error("control gone"); }
        HRESULT GoForward() override { throw 42; }
    } browser;
    Button back, forward;
    EXPECT_NO_THROW(StepHistory(browser, HistoryDirection::Back, back, forward));
    EXPECT_FALSE(back.enabled);
    EXPECT_TRUE(forward.enabled);
    EXPECT_NO_THROW(StepHistory(browser, HistoryDirection::Forward, forward, back));
    EXPECT_FALSE(forward.enabled);
}

TEST(HistorySteppingTest, StepCallsOnlyTheOperationOfItsDirection)
{
    test::FakeWebBrowser browser;
    Button back, forward;
    StepHistory(browser, HistoryDirection::Back, back, forward);
    StepHistory(browser, HistoryDirection::Forward, forward, back);
    EXPECT_EQ(browser.CallNames(), (std::vector<std::string>{"GoBack", "GoForward"}));
}

} // namespace
} // namespace quorlane
