#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QUrl;

namespace quorlane {

class ErrorDisplay;

// Links a handset opens with its own apps (mail, phone, text messages) go to
// the desktop's handler for them, xdg-open, started with the environment the
// program itself was started with: the user's HOME and XDG folders, not the
// browser engine's private ones. Only the address goes: nothing of the pane
// (its subscriber id, its headers). Where the desktop has no handler, or its
// handler fails, a message says so.
//
// Registered with Qt's desktop services for these schemes as long as it
// lives; the engine hands such links there.
class DesktopLinks : public QObject {
    Q_OBJECT
public:
    // `userEnvironment` is what handlers are started with; `opener` the
    // program that opens a link given as its one argument.
    DesktopLinks(ErrorDisplay &errors, QProcessEnvironment userEnvironment,
                 QString opener = QStringLiteral("xdg-open"));
    ~DesktopLinks() override;
    DesktopLinks(const DesktopLinks &) = delete;
    DesktopLinks &operator=(const DesktopLinks &) = delete;

    static QStringList Schemes();

public slots:
    // Called by Qt's desktop services.
    void Open(const QUrl &url);

private:
    void Report(const QUrl &url, const QString &why);

    ErrorDisplay &errors_;
    const QProcessEnvironment userEnvironment_;
    const QString opener_;
};

} // namespace quorlane
