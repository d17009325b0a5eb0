// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace quorlane {

class ErrorDisplay;
class RequestStore;
class RequestsFilter;
class RequestsModel;
class SaveDialog;
class TWebBrowser;

// The Requests window: the pane's requests as they went out, with the
// identity each carried or why it carried none; a filter, a search box,
// columns sorted by a click on their header, Clear and Save as HAR. A window
// of its own, so that opening it never changes the pane's size. It shows
// the store; it holds nothing of its own.
class RequestsView : public QWidget {
    Q_OBJECT
public:
    RequestsView(RequestStore &store, SaveDialog &save, ErrorDisplay &errors, QWidget *parent = nullptr);

    QTreeView *Tree() const { return tree_; }
    // The line that says which page is on screen.
    QLabel *OnScreenLine() const { return onScreen_; }
    // The line under the rows that says what the last action did.
    QLabel *StatusLine() const { return status_; }
    QLabel *DroppedLine() const { return dropped_; }
    QPushButton *ClearButton() const { return clearButton_; }
    RequestsFilter *Filter() const { return filter_; }
    // Shows the window beside `window` where the screen has room, else below it.
    void ShowBeside(const QWidget &window);
    void SaveHar();
    // The selected row as a curl command, on the clipboard.
    void CopyAsCurl();
    QAction *CopyAsCurlAction() const { return copyAsCurl_; }
    // Every request held goes, and so does the count of those gone: what
    // the list and a HAR file saved now hold starts from here.
    void Clear();

private:
    void ShowDroppedCount(std::size_t dropped);
    void FollowNewest(const QModelIndex &parent);

    RequestStore &store_;
    SaveDialog &save_;
    ErrorDisplay &errors_;
    RequestsModel *model_ = nullptr;
    RequestsFilter *filter_ = nullptr;
    QTreeView *tree_ = nullptr;
    QComboBox *scope_ = nullptr;
    QLineEdit *search_ = nullptr;
    QPushButton *clearButton_ = nullptr;
    QLabel *dropped_ = nullptr;
    QLabel *onScreen_ = nullptr;
    QLabel *status_ = nullptr;
    QAction *copyAsCurl_ = nullptr;
    QAction *clear_ = nullptr;
};

// Offers the Requests window from `window`, with Ctrl+Shift+E: the store
// it returns (which `window` owns) follows the pane's log from now on, the
// window itself is made when it is first asked for.
RequestStore &OfferRequestsView(QWidget &window, TWebBrowser &pane, ErrorDisplay &errors);

} // namespace quorlane
