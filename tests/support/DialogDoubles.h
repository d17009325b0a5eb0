// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CertificateQuestion.h"
#include "platform/LinkQuestion.h"
#include "platform/LoginDialog.h"
#include "platform/PermissionQuestion.h"
#include "platform/SaveDialog.h"

#include <QString>

#include <functional>

#include <optional>
#include <vector>

namespace quorlane::test {

// Dialogs that answer as the test says and record what they were asked.
class ScriptedLogin : public LoginDialog {
public:
    std::optional<Credentials> Ask(const QString &host, const QString &realm, bool proxy) override
    {
        asked.push_back({host, realm, proxy});
        if (whileAsked)
            whileAsked(); // as a dialog's event loop runs while the user thinks
        return answer;
    }
    struct Question {
        QString host, realm;
        bool proxy;
    };
    std::optional<Credentials> answer;
    std::vector<Question> asked;
    std::function<void()> whileAsked;
};

// Records each Yes / No question as "first|second" and gives the scripted answer.
struct ScriptedYesNo {
    bool Answer(const QString &first, const QString &second)
    {
        asked.push_back(first + u'|' + second);
        if (whileAsked)
            whileAsked(); // as a dialog's event loop runs while the user thinks
        return answer;
    }
    bool answer = false;
    std::vector<QString> asked;
    std::function<void()> whileAsked;
};

class ScriptedCertificateQuestion : public CertificateQuestion, public ScriptedYesNo {
public:
    bool GoOnAnyway(const QString &host, const QString &problem) override { return Answer(host, problem); }
};

class ScriptedPermissionQuestion : public PermissionQuestion, public ScriptedYesNo {
public:
    bool Allow(const QString &origin, const QString &feature) override { return Answer(origin, feature); }
};

// Records each question as "scheme|handler|link".
class ScriptedLinkQuestion : public LinkQuestion, public ScriptedYesNo {
public:
    bool Open(const QString &scheme, const QString &handler, const QString &link) override
    {
        return Answer(scheme, handler + u'|' + link);
    }
};

class ScriptedSaveDialog : public SaveDialog {
public:
    std::optional<QString> AskPath(const QString &proposedPath) override
    {
        proposed.push_back(proposedPath);
        return answer;
    }
    std::optional<QString> answer;
    std::vector<QString> proposed;
};

} // namespace quorlane::test
