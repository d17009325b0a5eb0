// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's yardstick for start-up: a plain Qt window with one button,
// the size of the simulator's window, and no browser engine.
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Plain"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("GO!"), &window));
    window.resize(192, 372);
    window.show();
    return QApplication::exec();
}
