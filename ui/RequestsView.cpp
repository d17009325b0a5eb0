// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestsView.h"

#include "RequestsModel.h"

#include "browser/RequestCurl.h"
#include "browser/RequestHar.h"
#include "browser/TWebBrowser.h"
#include "platform/ErrorDisplay.h"
#include "platform/SaveDialog.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <variant>
#include <vector>

namespace quorlane {
namespace {

constexpr int kGap = 8;
// How often the list takes what the pane sent meanwhile: the engine's
// thread is the window's, and a list redrawn at each request would hold up
// the navigation that makes them.
constexpr int kTakeEveryMs = 250;

// Remembers the pane's log from the start, and makes the window when asked.
class RequestsViewOffer : public QObject {
public:
    RequestsViewOffer(QWidget &window, TWebBrowser &pane, ErrorDisplay &errors)
        : QObject(&window), window_(window), pane_(pane), errors_(errors), model_(new RequestsModel(this))
    {
        model_->SetStartedAt(pane.Log().StartedAt());
        take_.setSingleShot(true);
        take_.setInterval(kTakeEveryMs);
        connect(&take_, &QTimer::timeout, this, &RequestsViewOffer::TakeWaiting);
        connect(&pane.Log(), &RequestLog::Published, this,
                [this](const std::vector<RequestEvent> &batch) { Wait(batch); });
        connect(&pane.Log(), &RequestLog::OnScreen, this, [this](const PageOnScreen &page) { Wait(page); });
        auto *show = new QAction(tr("Requests"), &window);
        show->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        show->setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(show);
        connect(show, &QAction::triggered, this, &RequestsViewOffer::Toggle);
    }
    ~RequestsViewOffer() override { delete view_; }

private:
    // In the order the log handed them on: a page is on screen after the
    // batch that holds its request.
    void Wait(std::variant<std::vector<RequestEvent>, PageOnScreen> news)
    {
        waiting_.push_back(std::move(news));
        if (!take_.isActive())
            take_.start();
    }
    void TakeWaiting()
    {
        std::vector<std::variant<std::vector<RequestEvent>, PageOnScreen>> waiting;
        waiting.swap(waiting_);
        for (const auto &news : waiting) {
            if (const auto *batch = std::get_if<std::vector<RequestEvent>>(&news))
                model_->Take(*batch);
            else
                model_->ShowOnScreen(std::get<PageOnScreen>(news));
        }
    }

    void Toggle()
    {
        if (!view_) {
            view_ = new RequestsView(*model_, *pane_.Dialogs().save, errors_);
            view_->setObjectName(QStringLiteral("RequestsView"));
        }
        if (view_->isVisible() && view_->isActiveWindow()) {
            view_->hide();
            return;
        }
        view_->ShowBeside(window_);
    }

    QWidget &window_;
    TWebBrowser &pane_;
    ErrorDisplay &errors_;
    RequestsModel *model_;
    QTimer take_;
    std::vector<std::variant<std::vector<RequestEvent>, PageOnScreen>> waiting_;
    RequestsView *view_ = nullptr; // a window of its own: no parent
};

} // namespace

RequestsView::RequestsView(RequestsModel &model, SaveDialog &save, ErrorDisplay &errors, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , model_(model)
    , save_(save)
    , errors_(errors)
{
    setWindowTitle(tr("Requests - Quorlane Simulator"));
    filter_ = new RequestsFilter(this);
    filter_->setSourceModel(&model);

    scope_ = new QComboBox(this);
    scope_->addItems({tr("All requests"), tr("Top-level only")});
    connect(scope_, &QComboBox::currentIndexChanged, this, [this](int index) { filter_->SetTopLevelOnly(index == 1); });
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, filter_, &QSortFilterProxyModel::setFilterFixedString);
    auto *saveButton = new QPushButton(tr("Save as HAR..."), this);
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &RequestsView::SaveHar);

    tree_ = new QTreeView(this);
    tree_->setModel(filter_);
    tree_->setUniformRowHeights(true); // thousands of rows scroll smoothly
    tree_->setAlternatingRowColors(true);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(RequestsModel::Time, 90); // room for the rows under a navigation, indented
    tree_->setColumnWidth(RequestsModel::Method, 60);
    tree_->setColumnWidth(RequestsModel::Address, 280);
    tree_->setColumnWidth(RequestsModel::Kind, 130);
    tree_->setColumnWidth(RequestsModel::Identity, 260);
    // Newest last, in sight as it comes, unless the user has scrolled up.
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parentIndex) {
        if (!parentIndex.isValid() && tree_->verticalScrollBar()->value() == tree_->verticalScrollBar()->maximum())
            tree_->scrollToBottom();
    });

    // As in browsers' tools: the row's menu, and the usual copy keys.
    copyAsCurl_ = new QAction(tr("Copy as cURL"), tree_);
    copyAsCurl_->setShortcut(QKeySequence::Copy);
    copyAsCurl_->setShortcutContext(Qt::WidgetShortcut);
    tree_->addAction(copyAsCurl_);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copyAsCurl_, &QAction::triggered, this, &RequestsView::CopyAsCurl);

    onScreen_ = new QLabel(this);
    onScreen_->setTextFormat(Qt::PlainText);
    onScreen_->setWordWrap(true);
    onScreen_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const auto showOnScreen = [this] { onScreen_->setText(OnScreenText(model_.OnScreen())); };
    connect(&model, &RequestsModel::OnScreenChanged, this, showOnScreen);
    showOnScreen();

    dropped_ = new QLabel(this);
    dropped_->hide();
    connect(&model, &RequestsModel::DroppedCountChanged, this, &RequestsView::ShowDroppedCount);
    ShowDroppedCount(model.DroppedCount());

    auto *bar = new QHBoxLayout;
    bar->addWidget(scope_);
    bar->addWidget(search_, 1);
    bar->addWidget(saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(onScreen_);
    layout->addWidget(dropped_);
    layout->addWidget(tree_, 1);
    resize(900, 420);
}

void RequestsView::ShowDroppedCount(std::size_t dropped)
{
    dropped_->setVisible(dropped > 0);
    dropped_->setText(tr("%1 older requests are no longer held (at most %2 are).")
                          .arg(dropped)
                          .arg(RequestsModel::kMostRequests));
}

void RequestsView::ShowBeside(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QScreen *screen = window.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QPoint beside = frame.topRight() + QPoint(kGap, 0);
    const QPoint below = frame.bottomLeft() + QPoint(0, kGap);
    if (room.isEmpty() || room.contains(QRect(beside, size())))
        move(beside);
    else if (room.contains(QRect(below, size())))
        move(below);
    show();
    raise();
    activateWindow();
}

void RequestsView::SaveHar()
{
    const auto path = save_.AskPath(QDir(DownloadsFolder()).filePath(QStringLiteral("quorlane-requests.har")));
    if (!path)
        return;
    if (const QString problem = WriteHarFile(model_, *path); !problem.isEmpty())
        ReportException(errors_, problem.toStdString(), ReportTiming::Now);
}

void RequestsView::CopyAsCurl()
{
    const QModelIndexList selected = tree_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    if (const RequestRecord *record = model_.RecordAt(filter_->mapToSource(selected.front())))
        QGuiApplication::clipboard()->setText(CurlCommand(*record));
}

QString WriteHarFile(const RequestsModel &model, const QString &path)
{
    QSaveFile file(path);
    const QByteArray har = HarOf(model.Records(), model.StartedAt(), model.DroppedCount(), QStringLiteral(QUORLANE_VERSION))
                               .toJson(QJsonDocument::Indented);
    if (!file.open(QIODevice::WriteOnly) || file.write(har) != har.size() || !file.commit())
        return QObject::tr("The requests could not be saved in %1: %2").arg(path, file.errorString());
    return {};
}

void OfferRequestsView(QWidget &window, TWebBrowser &pane, ErrorDisplay &errors)
{
    new RequestsViewOffer(window, pane, errors);
}

} // namespace quorlane
