// SPDX-License-Identifier: GPL-3.0-or-later
// Which of a page's requests become windows of the pane, and how a window
// out of sight is kept.
#include "browser/WindowDecisions.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(WindowDecisionsTest, OnlyAUsersRequestForAWebAddressOpensInThePane)
{
    using A = NewWindowAnswer;
    struct Case {
        const char *url;
        bool userInitiated;
        NewWindowAnswer answer;
    };
    const Case cases[] = {
        {"http://service.test/next", true, A::OpenInPane},
        {"https://service.test/next", true, A::OpenInPane},
        {"http://service.test/next", false, A::Refused}, // a popup no user asked for
        {"tel:+3212345678", true, A::ToDesktop},
        {"mailto:ann@example.test", true, A::ToDesktop},
        {"tel:+3212345678", false, A::Refused},
        {"data:text/html,hi", true, A::RefusedSaying},
        {"blob:http://service.test/1234", true, A::RefusedSaying},
        {"file:///etc/passwd", true, A::RefusedSaying},
        {"about:blank", true, A::Refused},          // a window a script would fill
        {"javascript:alert(1)", true, A::Refused},
        {"", true, A::Refused},
    };
    for (const Case &c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(DecideNewWindow(url, c.userInitiated), c.answer) << c.url << " user: " << c.userInitiated;
    }
    EXPECT_NE(NewWindowRefusal(QUrl(QStringLiteral("data:text/html,hi"))).indexOf(u"data:"), -1);
    EXPECT_NE(NewWindowRefusal(QUrl(QStringLiteral("file:///etc/passwd"))).indexOf(u"/etc/passwd"), -1);
}

// A window is let go of only where loading its page again loses nothing
// and sends nothing twice; where the engine will not freeze it, it runs.
TEST(WindowDecisionsTest, AWindowOutOfSightIsLetGoOfOnlyWhereNothingIsLost)
{
    struct Case {
        const char *name;
        OutOfSightFacts facts;
        Keeping keeping;
    };
    const Case cases[] = {
        {"no ties, a GET's answer", {}, Keeping::LetGo},
        {"an opener, or a window with one", {.tied = true}, Keeping::Frozen},
        {"unsaved input, a load under way", {.engineKeepsIt = true}, Keeping::Frozen},
        {"a form's answer", {.answersBody = true}, Keeping::Frozen},
        {"a form's answer with ties", {.tied = true, .answersBody = true}, Keeping::Frozen},
        {"the developer tools attached", {.engineRefusesToFreeze = true}, Keeping::Live},
        {"the tools attached to a form's answer",
         {.engineRefusesToFreeze = true, .tied = true, .answersBody = true},
         Keeping::Live},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeepingOutOfSight(c.facts), c.keeping) << c.name;
}

} // namespace
} // namespace quorlane
