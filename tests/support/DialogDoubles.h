#pragma once

#include "platform/CertificateQuestion.h"
#include "platform/LoginDialog.h"
#include "platform/PermissionQuestion.h"
#include "platform/SaveDialog.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorlane::test {

// Dialogs that answer as the test says and record what they were asked.
class ScriptedLogin : public LoginDialog {
public:
    std::optional<Credentials> Ask(const QString &host, const QString &realm, bool proxy) override
    {
        asked.push_back({host, realm, proxy});
        return answer;
    }
    struct Question {
        QString host, realm;
        bool proxy;
    };
    std::optional<Credentials> answer;
    std::vector<Question> asked;
};

class ScriptedCertificateQuestion : public CertificateQuestion {
public:
    bool GoOnAnyway(const QString &host, const QString &problem) override
    {
        asked.push_back(host + u'|' + problem);
        return answer;
    }
    bool answer = false;
    std::vector<QString> asked;
};

class ScriptedPermissionQuestion : public PermissionQuestion {
public:
    bool Allow(const QString &origin, const QString &feature) override
    {
        asked.push_back(origin + u'|' + feature);
        return answer;
    }
    bool answer = false;
    std::vector<QString> asked;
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
