// SPDX-License-Identifier: GPL-3.0-or-later
#include "TWebBrowser.h"

#include "Downloads.h"
#include "EngineSchemes.h"
#include "EngineHome.h"
#include "EnginePage.h"
#include "FrameWarmUp.h"
#include "PageRequests.h"
#include "PaneView.h"
#include "RequestDecision.h"
#include "StoppedPage.h"

#include "core/TextConversion.h"
#include "platform/CertificateQuestion.h"
#include "platform/DesktopLinks.h"
#include "platform/ErrorDisplay.h"
#include "platform/LoginDialog.h"
#include "platform/PermissionQuestion.h"
#include "platform/SaveDialog.h"
#include "platform/UrlHistory.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace quorlane {
namespace {

// Deeper re-entry than this means a handler re-issues its own re-issues.
constexpr int kMaxReissueDepth = 4;

QString ToQString(const WideString &text) { return QString::fromStdU16String(text); }
WideString ToWide(const QString &text) { return text.toStdU16String(); }

// The engine announces "http://host:port" as "http://host:port/".
bool SameAddress(const QUrl &a, const QUrl &b)
{
    const auto options = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
    return a.adjusted(options) == b.adjusted(options);
}

// A navigation names its address with the #fragment and any user name;
// its request for the document may not.
bool SameResource(const QUrl &requested, const QUrl &announced)
{
    const auto options = QUrl::RemoveFragment | QUrl::RemoveUserInfo;
    return requested.adjusted(options) == announced.adjusted(options);
}

QUrl AddressFromText(const WideString &text)
{
    return QUrl::fromUserInput(ToQString(text).trimmed());
}

WideString TextOrNothing(const Variant &value)
{
    try {
        return VariantToWideText(value);
    } catch (const EVariantTypeCastError &) {
        return {};
    }
}

// A post body goes out byte for byte; a text one as UTF-8.
QByteArray PostBody(const Variant &value)
{
    if (const auto *bytes = std::get_if<ByteArray>(&value.value()))
        return QByteArray(reinterpret_cast<const char *>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    return QString::fromStdU16String(TextOrNothing(value)).toUtf8();
}

} // namespace

class PaneRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    PaneRequestInterceptor(TWebBrowser &owner) : QWebEngineUrlRequestInterceptor(&owner), owner_(owner) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { owner_.TreatRequest(info); }

private:
    TWebBrowser &owner_;
};

// The dialogs the user sees, unless others are put in their place.
struct PlatformDialogs {
    MessageBoxErrorDisplay errors;
    ModalLoginDialog login;
    MessageBoxCertificateQuestion certificate;
    MessageBoxPermissionQuestion permission;
    FileSaveDialog save;
    // With the environment of the control's making, before the engine's
    // private folder; the program gives the one it was started with.
    DesktopLinks links{errors, QProcessEnvironment::systemEnvironment()};
};

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent)
    , platformDialogs_(std::make_unique<PlatformDialogs>())
    , dialogs_{&platformDialogs_->errors, &platformDialogs_->login, &platformDialogs_->certificate,
               &platformDialogs_->permission, &platformDialogs_->save, &platformDialogs_->links}
{
    // The view holds the pane's place from the start, hidden until the
    // engine starts with the pane's page.
    view_ = new PaneView(this);
    view_->hide();
    // Where the engine draws through OpenGL (it then shares the application's
    // context), a window that gains its view after being put on screen is
    // re-created, dropping the keys typed meanwhile and the keyboard focus.
    // A hidden OpenGL widget has the window made for that from the start.
    if (const QOpenGLContext *shared = QOpenGLContext::globalShareContext(); shared && shared->isValid()) {
        auto *openGlComposition = new QOpenGLWidget(this);
        openGlComposition->hide();
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    stoppedPage_ = new StoppedPage(this);
}

TWebBrowser::~TWebBrowser()
{
    // The page has to go before the profile it was made with, and the
    // profile (which cancels the downloads still running) while the dialogs
    // it reports through are still here.
    OnBeforeNavigate2 = nullptr;
    OnNavigateComplete2 = nullptr;
    delete view_;
    delete page_;
    for (const std::vector<PaneWindow> *windows : {&openers_, &spent_}) {
        for (const PaneWindow &window : *windows) {
            delete window.view;
            delete window.page;
        }
    }
    delete profile_;
}

QWebEngineView *TWebBrowser::View() const
{
    return view_;
}

QWidget *TWebBrowser::StoppedPageNotice() const
{
    return stoppedPage_;
}

QWebEnginePage *TWebBrowser::Page()
{
    EnsureEngine();
    ShowPageInView();
    return page_;
}

void TWebBrowser::EnsureEngine()
{
    if (page_)
        return;
    const QString downloadsFolder = DownloadsFolder(); // the user's, found before HOME changes
    engineHome_ = std::make_unique<EngineHome>();
    profile_ = new QWebEngineProfile(this); // no storage name: off the record, nothing on disk
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);

    // On the profile, which is the pane's alone: it also sees the requests
    // no page makes (a service worker's script, its fetches).
    interceptor_ = new PaneRequestInterceptor(*this);
    profile_->setUrlRequestInterceptor(interceptor_);
    new Downloads(*profile_, dialogs_, downloadsFolder);
    // After the downloads' own handler: the download has been answered.
    connect(profile_, &QWebEngineProfile::downloadRequested, this, &TWebBrowser::EndSpentWindow);
    page_ = MakePage();
    WarmUpFramesAfterFirstLoad(*page_);
}

// What the pane hears from a page, it hears from the page it shows: a page
// out of sight (one that opened the page shown) moves nowhere and opens
// nothing until the user returns to it.
EnginePage *TWebBrowser::MakePage()
{
    auto *page = new EnginePage(profile_, this,
                                [this](QWebEnginePage &asking, const QUrl &url, QWebEnginePage::NavigationType type,
                                       bool isMainFrame) {
                                    return &asking == page_ && AcceptNavigation(url, type, isMainFrame);
                                });
    new PageRequests(*page, dialogs_);
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo &info) {
        if (page == page_)
            ReportLoading(info);
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl &url) {
        if (page == page_)
            ReportAddressChange(url);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (page == page_ && status != QWebEnginePage::NormalTerminationStatus)
                    ShowStoppedPage(true);
            });
    connect(page, &QWebEnginePage::newWindowRequested, this, [this, page](QWebEngineNewWindowRequest &request) {
        if (page == page_)
            OpenNewWindow(request);
    });
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, page] {
        if (page == page_ && !openers_.empty())
            ReturnToOpener();
    });
    return page;
}

// The engine makes the new window's contents and starts its navigation in
// them, as the page asked: a form's method and body, the referrer its policy
// allows. The pane takes those contents as its page.
void TWebBrowser::OpenNewWindow(QWebEngineNewWindowRequest &request)
{
    if (!FollowsNewWindowRequest(request.requestedUrl(), request.isUserInitiated()))
        return;
    // Each window has a view of its own: the opener's stays as it was,
    // drawn and ready, for the user's return.
    EnginePage *opened = MakePage();
    auto *view = new PaneView(this);
    view->hide();
    view->SetPage(opened);
    layout()->addWidget(view);
    openers_.push_back({page_, view_});
    Show({opened, view});
    // Its navigation is under way from now on: the address it shows while
    // loading is not a completed one.
    loadInProgress_ = true;
    request.openIn(opened);
}

bool TWebBrowser::ShowsAWindowThatMadeNoPage()
{
    if (openers_.empty() || loadInProgress_)
        return false;
    const QUrl shown = LastCommittedEntry(*page_).url;
    return shown.isEmpty() || shown.scheme() == u"about";
}

void TWebBrowser::ReturnToOpener()
{
    const PaneWindow closing{page_, view_};
    const PaneWindow opener = openers_.back();
    openers_.pop_back();
    Show(opener);
    if (LastCommittedEntry(*closing.page).url.isEmpty()) {
        // A window whose navigation became a download hands the file to the
        // engine's download only now: it goes once that has been answered.
        spent_.push_back(closing);
    } else {
        closing.view->deleteLater();
        closing.page->deleteLater();
    }
    RaiseNavigateComplete(opener.page->url());
}

void TWebBrowser::EndSpentWindow(QWebEngineDownloadRequest *download)
{
    const auto spent = std::find_if(spent_.begin(), spent_.end(),
                                    [download](const PaneWindow &w) { return w.page == download->page(); });
    if (spent == spent_.end())
        return;
    spent->view->deleteLater();
    spent->page->deleteLater();
    spent_.erase(spent);
}

// What was under way belongs to the window shown before; the keyboard
// focus, if the pane had it, goes with the pane.
void TWebBrowser::Show(const PaneWindow &window)
{
    const QWidget *focused = QApplication::focusWidget();
    const bool paneHadFocus = focused && (focused == view_ || view_->isAncestorOf(focused));
    view_->hide();
    page_ = window.page;
    view_ = window.view;
    topLevel_.reset();
    loadInProgress_ = false;
    ShowStoppedPage(false);
    pageInView_ = true;
    view_->show();
    if (paneHadFocus)
        view_->setFocus(Qt::OtherFocusReason);
}

void TWebBrowser::ShowStoppedPage(bool show)
{
    stoppedPage_->setVisible(show);
    if (show)
        stoppedPage_->raise();
}

void TWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    stoppedPage_->setGeometry(rect());
}

// The page goes into the view with its first load. Some engine releases
// (Qt 6.8) give a page's first renderer the size the view had when it got
// the page, ignoring resizes made while it showed nothing: a handset-sized
// pane would load its first page at the window's earlier size.
void TWebBrowser::ShowPageInView()
{
    if (pageInView_ || !page_)
        return;
    pageInView_ = true;
    view_->SetPage(page_);
    view_->show();
}

// Starting the engine takes a good part of a second: it starts once the
// window has been painted for the first time, so the user sees the window
// at once. An operation that comes earlier starts it on the spot.
void TWebBrowser::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (page_ || engineStartQueued_)
        return;
    engineStartQueued_ = true;
    QTimer::singleShot(0, this, &TWebBrowser::EnsureEngine);
}

HRESULT TWebBrowser::Navigate(const WideString &URL, Variant &Flags, Variant &TargetFrameName, Variant &PostData,
                              Variant &Headers)
{
    EnsureEngine();
    errorDescription_.clear();
    if (announcing_ && announcing_->isMainFrame && !announcing_->reissued
        && SameAddress(QUrl(ToQString(URL)), announcing_->url)) {
        return Reissue(URL, Flags, TargetFrameName, PostData, Headers);
    }

    const QUrl target = AddressFromText(URL);
    if (target.isEmpty())
        return Fail(kE_INVALIDARG, QStringLiteral("No address was given"));
    if (!target.isValid())
        return Fail(kE_INVALIDARG, QStringLiteral("\"%1\" is not a valid address").arg(ToQString(URL)));
    const WideString headers = TextOrNothing(Headers);
    const QByteArray postData = PostBody(PostData);

    if (announcing_) {
        // The engine is asking about another navigation; a new load may not start inside that question.
        QMetaObject::invokeMethod(
            this, [this, target, headers, postData] { StartNavigation(target, headers, postData); },
            Qt::QueuedConnection);
        return kS_OK;
    }
    StartNavigation(target, headers, postData);
    return kS_OK;
}

HRESULT TWebBrowser::Reissue(const WideString &URL, Variant &Flags, Variant &TargetFrameName, Variant &PostData,
                             Variant &Headers)
{
    Announcement &outer = *announcing_;
    if (outer.depth >= kMaxReissueDepth)
        return Fail(kE_FAIL, QStringLiteral("The navigation was issued again too many times"));
    outer.reissued = true;

    Variant url(URL);
    Variant flags = Flags, targetFrameName = TargetFrameName, postData = PostData, headers = Headers;
    VARIANT_BOOL cancel = kVariantFalse;
    Announcement inner;
    inner.url = outer.url;
    inner.isMainFrame = true;
    inner.depth = outer.depth + 1;
    RaiseBeforeNavigate(inner, static_cast<IDispatch *>(static_cast<IWebBrowser2 *>(this)), url, flags,
                        targetFrameName, postData, headers, cancel);
    if (inner.reissued) {
        outer.reissueCancelled = inner.reissueCancelled;
        outer.reissueHeaders = inner.reissueHeaders;
    } else {
        outer.reissueCancelled = cancel != kVariantFalse;
        outer.reissueHeaders = TextOrNothing(headers);
    }
    return kS_OK;
}

HRESULT TWebBrowser::GoBack()
{
    EnsureEngine();
    if (!page_->history()->canGoBack() && !openers_.empty()) {
        errorDescription_.clear();
        ReturnToOpener();
        return kS_OK;
    }
    return StepHistory(QWebEnginePage::Back, page_->history()->canGoBack(),
                       QStringLiteral("There is no earlier page in the history"));
}

HRESULT TWebBrowser::GoForward()
{
    EnsureEngine();
    return StepHistory(QWebEnginePage::Forward, page_->history()->canGoForward(),
                       QStringLiteral("There is no later page in the history"));
}

// The engine's own step does nothing where there is no entry: that is a failure here.
HRESULT TWebBrowser::StepHistory(QWebEnginePage::WebAction step, bool possible, const QString &whyNot)
{
    errorDescription_.clear();
    if (!possible)
        return Fail(kE_FAIL, whyNot);
    page_->triggerAction(step);
    return kS_OK;
}

HRESULT TWebBrowser::Stop()
{
    EnsureEngine();
    errorDescription_.clear();
    // While a navigation is being announced it has not started yet; stopping
    // the engine now would abort it even if it is then let through, and it
    // replaces whatever was loading anyway.
    if (!announcing_)
        page_->triggerAction(QWebEnginePage::Stop);
    return kS_OK;
}

bool TWebBrowser::AcceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (RefusedInPane(url)) {
        ReportException(*dialogs_.errors, RefusedInPaneMessage(url).toStdString(), ReportTiming::Later);
        return false;
    }
    // A link the engine does not load is handed to Qt's desktop services
    // once this question is answered yes, and only where the engine allows
    // it (a user's click, a frame's sandbox): the program's handler is put
    // there first, for every such scheme, or Qt's own would start the
    // desktop's program in the engine's environment.
    if (!LoadedByEngine(url) && dialogs_.links)
        dialogs_.links->Take(url.scheme());
    if (!isMainFrame) {
        Variant URL(ToWide(url.toString())), Flags, TargetFrameName, PostData, Headers;
        VARIANT_BOOL Cancel = kVariantFalse;
        Announcement announcement;
        announcement.url = url;
        RaiseBeforeNavigate(announcement, &frameDocument_, URL, Flags, TargetFrameName, PostData, Headers, Cancel);
        return Cancel == kVariantFalse;
    }
    // The engine gives a server's redirect and a page's own (a reload, a
    // script or a refresh moving the page) the same type. A server's is a
    // hop of the navigation whose request is out and whose page is not yet
    // committed, and keeps its block; a page's is a navigation of its own.
    if (IsServerRedirectHop(type)) {
        topLevel_->awaitedUrl = url;
        return true;
    }
    const std::optional<WideString> headers = AnnounceTopLevel(url, type);
    if (!headers)
        return false;
    AwaitTopLevelRequest(url, type, *headers);
    return true;
}

// Raises the before-navigation event for a top-level navigation; the
// headers it is to carry, or nothing when a handler cancelled it.
std::optional<WideString> TWebBrowser::AnnounceTopLevel(const QUrl &url, QWebEnginePage::NavigationType type)
{
    Variant URL(ToWide(url.toString())), Flags, TargetFrameName, PostData, Headers;
    if (type == QWebEnginePage::NavigationTypeTyped && typedNavigationHeaders_) {
        Headers = *typedNavigationHeaders_;
        typedNavigationHeaders_.reset();
    }
    VARIANT_BOOL Cancel = kVariantFalse;
    Announcement announcement;
    announcement.url = url;
    announcement.isMainFrame = true;
    RaiseBeforeNavigate(announcement, static_cast<IDispatch *>(static_cast<IWebBrowser2 *>(this)), URL, Flags,
                        TargetFrameName, PostData, Headers, Cancel);
    if (announcement.reissued) {
        if (announcement.reissueCancelled)
            return std::nullopt;
        return announcement.reissueHeaders;
    }
    if (Cancel != kVariantFalse)
        return std::nullopt;
    return TextOrNothing(Headers);
}

bool TWebBrowser::IsServerRedirectHop(QWebEnginePage::NavigationType type) const
{
    const bool underWay = topLevel_ && topLevel_->requestSent && !topLevel_->finished;
    return IsRedirectHopOfNavigationUnderWay(
        {.redirectTyped = type == QWebEnginePage::NavigationTypeRedirect,
         .requestOutAndLoadGoingOn = underWay,
         .committedSinceRequest = underWay && LastCommittedEntry(*page_) != topLevel_->shownWhenSent});
}

void TWebBrowser::AwaitTopLevelRequest(const QUrl &url, QWebEnginePage::NavigationType type, const WideString &headers)
{
    topLevel_ = TopLevelNavigation{.block = ParseHeaderLines(NarrowFromWide(headers)),
                                   .awaitedUrl = url,
                                   .startedByPageRedirect = type == QWebEnginePage::NavigationTypeRedirect};
}

void TWebBrowser::RaiseBeforeNavigate(Announcement &announcement, IDispatch *pDisp, Variant &URL, Variant &Flags,
                                      Variant &TargetFrameName, Variant &PostData, Variant &Headers,
                                      VARIANT_BOOL &Cancel)
{
    if (!OnBeforeNavigate2)
        return;
    Announcement *const previous = announcing_;
    announcing_ = &announcement;
    try {
        OnBeforeNavigate2(this, pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel);
    } catch (const std::exception &e) {
        // Hosts report their own failures; nothing may unwind into the engine.
        qWarning("OnBeforeNavigate2 handler failed: %s", e.what());
    } catch (...) {
        qWarning("OnBeforeNavigate2 handler failed");
    }
    announcing_ = previous;
}

void TWebBrowser::StartNavigation(const QUrl &target, const WideString &headers, const QByteArray &postData)
{
    ShowPageInView();
    typedNavigationHeaders_ = headers;
    UrlHistory::Instance().Add(UrlHistory::Typed, target.toString());
    if (postData.isEmpty()) {
        page_->load(target);
        return;
    }
    QWebEngineHttpRequest request(target, QWebEngineHttpRequest::Post);
    request.setPostData(postData);
    page_->load(request);
}

void TWebBrowser::TreatRequest(QWebEngineUrlRequestInfo &info)
{
    RequestFacts facts = FactsOf(info);
    const bool topLevelDocument = facts.resourceType == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (topLevelDocument && topLevel_ && !topLevel_->awaitedUrl.isEmpty()
        && SameResource(info.requestUrl(), topLevel_->awaitedUrl)) {
        facts.awaited = true;
        facts.awaitedIsPageRedirect = topLevel_->startedByPageRedirect;
    }
    switch (DecideRequest(facts)) {
    case RequestTreatment::PassUntouched:
        return;
    case RequestTreatment::Refuse:
        info.block(true);
        return;
    case RequestTreatment::AnnounceFirst:
        if (const auto headers = AnnounceTopLevel(info.requestUrl(), QWebEnginePage::NavigationTypeRedirect)) {
            AwaitTopLevelRequest(info.requestUrl(), QWebEnginePage::NavigationTypeRedirect, *headers);
        } else {
            info.block(true);
            return;
        }
        break;
    case RequestTreatment::AddBlockAndAskServer:
        break;
    }
    topLevel_->awaitedUrl.clear();
    if (!topLevel_->requestSent)
        topLevel_->shownWhenSent = LastCommittedEntry(*page_);
    topLevel_->requestSent = true;
    AddBlock(info);
}

void TWebBrowser::AddBlock(QWebEngineUrlRequestInfo &info) const
{
    for (const HeaderField &field : topLevel_->block)
        info.setHttpHeader(QByteArray::fromStdString(field.name), QByteArray::fromStdString(field.value));
    // What the cache holds may have been made for another subscriber, or
    // fetched by a frame without the block: the revalidation a reload
    // sends makes the cache ask the server, which may still answer 304.
    info.setHttpHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=0"));
}

void TWebBrowser::ReportLoading(const QWebEngineLoadingInfo &info)
{
    const auto status = info.status();
    loadInProgress_ = status == QWebEngineLoadingInfo::LoadStartedStatus;
    if (loadInProgress_)
        ShowStoppedPage(false);
    if (!loadInProgress_ && topLevel_)
        topLevel_->finished = true;
    if (!loadInProgress_ && ShowsAWindowThatMadeNoPage()) {
        // Its navigation became a download, or was answered with no page:
        // back to the page the user asked from, as a browser closes the window.
        QTimer::singleShot(0, this, [this] {
            if (ShowsAWindowThatMadeNoPage())
                ReturnToOpener();
        });
        return;
    }
    if (status != QWebEngineLoadingInfo::LoadSucceededStatus && status != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    if (status == QWebEngineLoadingInfo::LoadSucceededStatus)
        UrlHistory::Instance().Add(UrlHistory::Visited, info.url().toString());
    RaiseNavigateComplete(info.url());
}

// A #fragment change or history.pushState / replaceState moves the page's
// address without a load: no request, no announcement, but the address box
// follows as after any completed navigation.
void TWebBrowser::ReportAddressChange(const QUrl &url)
{
    if (loadInProgress_ || url == reportedUrl_ || url.isEmpty())
        return;
    RaiseNavigateComplete(url);
}

void TWebBrowser::RaiseNavigateComplete(const QUrl &url)
{
    reportedUrl_ = url;
    if (!OnNavigateComplete2)
        return;
    Variant URL(ToWide(url.toString()));
    try {
        OnNavigateComplete2(this, static_cast<IDispatch *>(static_cast<IWebBrowser2 *>(this)), URL);
    } catch (const std::exception &e) {
        qWarning("OnNavigateComplete2 handler failed: %s", e.what());
    } catch (...) {
        qWarning("OnNavigateComplete2 handler failed");
    }
}

HRESULT TWebBrowser::Fail(HRESULT code, const QString &description)
{
    errorDescription_ = ToWide(description);
    return code;
}

} // namespace quorlane
