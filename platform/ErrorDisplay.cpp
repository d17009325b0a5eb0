// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorDisplay.h"

#include "core/ErrorMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace quorlane {
namespace {

void RunBox(const std::string &text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void MessageBoxErrorDisplay::Show(const std::string &text)
{
    if (boxUp_ || !waiting_.empty() || QApplication::activeModalWidget()) {
        ShowLater(text);
        return;
    }
    ShowNow(text);
}

void MessageBoxErrorDisplay::ShowNow(const std::string &text)
{
    boxUp_ = true;
    RunBox(text);
    boxUp_ = false;
    ScheduleNext();
}

void MessageBoxErrorDisplay::ShowLater(const std::string &text)
{
    waiting_.push_back(text);
    ScheduleNext();
}

void MessageBoxErrorDisplay::ScheduleNext()
{
    if (scheduled_ || boxUp_ || waiting_.empty())
        return;
    scheduled_ = true;
    QTimer::singleShot(0, &timers_, [this] {
        scheduled_ = false;
        ShowWaiting();
    });
}

// One box per turn of the event loop; while any modal dialog is up, the
// next waits for it to go.
void MessageBoxErrorDisplay::ShowWaiting()
{
    if (boxUp_ || waiting_.empty())
        return;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        QObject::connect(modal, &QObject::destroyed, &timers_, [this] { ScheduleNext(); });
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            QObject::connect(dialog, &QDialog::finished, &timers_, [this] { ScheduleNext(); });
        return;
    }
    const std::string text = waiting_.front();
    waiting_.pop_front();
    ShowNow(text);
}

void ReportException(ErrorDisplay &display, const std::string &message, ReportTiming timing)
{
    const std::string text = ErrorBoxText(message);
    if (timing == ReportTiming::Now)
        display.Show(text);
    else
        display.ShowLater(text);
}

} // namespace quorlane
