// SPDX-License-Identifier: GPL-3.0-or-later
#include "UrlCompleter.h"

#include "UrlHistory.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace quorlane {
namespace {

// The suggestion list would take Enter for itself, and the user would have
// to press it again. Here one Enter puts the highlighted suggestion, if any,
// into the box, closes the list, and reaches the box as its own Enter, once.
class EnterInSuggestionList : public QObject {
public:
    EnterInSuggestionList(QCompleter &completer, QLineEdit &edit) : QObject(&completer), completer_(completer), edit_(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        const QModelIndex highlighted = completer_.popup()->currentIndex();
        if (highlighted.isValid())
            edit_.setText(highlighted.data(completer_.completionRole()).toString());
        completer_.popup()->hide();
        QKeyEvent enter(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
        QCoreApplication::sendEvent(&edit_, &enter);
        return true;
    }

private:
    QCompleter &completer_;
    QLineEdit &edit_;
};

} // namespace

void AttachUrlCompleter(QLineEdit &edit, std::uint32_t flags)
{
    auto *completer = new QCompleter(&edit);
    auto *model = new QStringListModel(UrlHistory::Instance().Addresses(flags), completer);
    QObject::connect(&UrlHistory::Instance(), &UrlHistory::Changed, model,
                     [model, flags] { model->setStringList(UrlHistory::Instance().Addresses(flags)); });
    completer->setModel(model);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->popup()->installEventFilter(new EnterInSuggestionList(*completer, edit));

    QCompleter *previous = edit.completer();
    edit.setCompleter(completer);
    if (previous && previous->parent() == &edit)
        previous->deleteLater();
}

} // namespace quorlane
