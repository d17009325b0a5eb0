#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <vector>

namespace quorlane {

// The engine keeps a certificate store under $HOME/.pki/nssdb, made when it
// first checks a secure page's certificate, reading HOME at that moment.
// The program stores nothing: while the engine runs, HOME names an empty
// folder of its own, removed afterwards, and the user's HOME comes back.
class EngineHome {
public:
    EngineHome();
    ~EngineHome();
    EngineHome(const EngineHome &) = delete;
    EngineHome &operator=(const EngineHome &) = delete;

private:
    QTemporaryDir folder_;
    QByteArray userHome_;
    bool hadHome_ = false;
    std::vector<const char *> kept_; // variables set here to the user's files
};

} // namespace quorlane
