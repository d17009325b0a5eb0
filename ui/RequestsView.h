// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace quorlane {

class ErrorDisplay;
class RequestsFilter;
class RequestsModel;
class SaveDialog;
class TWebBrowser;

// The Requests window: the pane's requests as they went out, with the
// identity each carried or why it carried none; a filter, a search box and
// Save as HAR. A window of its own, so that opening it never changes the
// pane's size.
class RequestsView : public QWidget {
    Q_OBJECT
public:
    RequestsView(RequestsModel &model, SaveDialog &save, ErrorDisplay &errors, QWidget *parent = nullptr);

    QTreeView *Tree() const { return tree_; }
    // The line that says which page is on screen.
    QLabel *OnScreenLine() const { return onScreen_; }
    RequestsFilter *Filter() const { return filter_; }
    // Shows the window beside `window` where the screen has room, else below it.
    void ShowBeside(const QWidget &window);
    void SaveHar();
    // The selected row as a curl command, on the clipboard.
    void CopyAsCurl();
    QAction *CopyAsCurlAction() const { return copyAsCurl_; }

private:
    void ShowDroppedCount(std::size_t dropped);

    RequestsModel &model_;
    SaveDialog &save_;
    ErrorDisplay &errors_;
    RequestsFilter *filter_ = nullptr;
    QTreeView *tree_ = nullptr;
    QComboBox *scope_ = nullptr;
    QLineEdit *search_ = nullptr;
    QLabel *dropped_ = nullptr;
    QLabel *onScreen_ = nullptr;
    QAction *copyAsCurl_ = nullptr;
};

// Offers the Requests window from `window`, with Ctrl+Shift+E: its model
// follows the pane's log from now on, the window itself is made when it is
// first asked for.
void OfferRequestsView(QWidget &window, TWebBrowser &pane, ErrorDisplay &errors);

// Writes the records as a HAR file; the error to show, empty when it is written.
QString WriteHarFile(const RequestsModel &model, const QString &path);

} // namespace quorlane
