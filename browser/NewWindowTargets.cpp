#include "NewWindowTargets.h"

namespace quorlane {
namespace {

// Runs in the page's own world, before any script of the page, so that it
// also sees what the page does by script: form.submit(), which fires no
// event, and forms inside shadow roots, whose submit event never leaves the
// root. What it needs of the page's world is taken before the page can
// change it.
//
// Only what the user asked for is pointed at the pane: an element clicked,
// a key pressed, or a script running on the page's user activation (a
// click's handler, a form submitted shortly after a click). A popup no user
// action asked for goes on to the engine, which refuses it.
//
// Clicks with a modifier or another button keep their own meaning (a new
// window, a download); they reach the engine's new-window request as before.
// A frame the page sandboxed may not navigate the top-level frame, and one
// on another origin cannot tell whether it is sandboxed: their elements are
// left to the engine, for the same reason.
constexpr char kSource[] = R"JS(
(function () {
    'use strict';
    const call = Function.prototype.call;
    const bound = (f) => call.bind(f);
    const addListener = bound(EventTarget.prototype.addEventListener);
    const getAttribute = bound(Element.prototype.getAttribute);
    const setAttribute = bound(Element.prototype.setAttribute);
    const hasAttribute = bound(Element.prototype.hasAttribute);
    const removeAttribute = bound(Element.prototype.removeAttribute);
    const querySelector = bound(Document.prototype.querySelector);
    const querySelectorAll = bound(Document.prototype.querySelectorAll);
    const composedPath = bound(Event.prototype.composedPath);
    const submitForm = bound(HTMLFormElement.prototype.submit);
    const attachShadow = bound(Element.prototype.attachShadow);
    const later = setTimeout;
    const activation = navigator.userActivation;
    const isActive = activation ? bound(Object.getOwnPropertyDescriptor(UserActivation.prototype, 'isActive').get)
                                : () => false;
    const FormElement = HTMLFormElement, Anchor = HTMLAnchorElement, Area = HTMLAreaElement, Root = ShadowRoot;
    const Names = Set;

    function mayNavigateTop() {
        if (window === window.top)
            return true;
        try {
            const element = window.frameElement;
            if (element)
                return !hasAttribute(element, 'sandbox');
        } catch (e) {
        }
        return false;
    }

    function userAsked(event) {
        return isActive(activation) || (event !== null && event.isTrusted && event.type === 'click');
    }

    // The names of the page's frames, and whether any could not be read
    // (a frame of another origin): a name not found may still be one of those.
    function frameNames() {
        const names = new Names();
        let unreadable = false;
        const visit = (win) => {
            let doc = null;
            try {
                names.add(win.name);
                doc = win.document;
            } catch (e) {
                unreadable = true;
            }
            if (doc) {
                for (const frame of querySelectorAll(doc, 'iframe[name], frame[name], object[name]'))
                    names.add(getAttribute(frame, 'name'));
            }
            for (let i = 0; i < win.frames.length; ++i)
                visit(win.frames[i]);
        };
        visit(window.top);
        return {names, unreadable};
    }

    function opensNewWindow(target) {
        const name = (target || '').trim();
        const lower = name.toLowerCase();
        if (name === '' || lower === '_self' || lower === '_parent' || lower === '_top')
            return false;
        if (lower === '_blank')
            return true;
        const frames = frameNames();
        return !frames.names.has(name) && !frames.unreadable;
    }

    function targetOf(element, attribute) {
        if (hasAttribute(element, attribute))
            return getAttribute(element, attribute);
        const base = querySelector(element.ownerDocument, 'base[target]');
        return base ? getAttribute(base, 'target') : '';
    }

    // Points the element at the top-level frame; the returned function puts
    // back what the page had.
    function pointAtTop(element, attribute) {
        const had = hasAttribute(element, attribute);
        const old = getAttribute(element, attribute);
        setAttribute(element, attribute, '_top');
        return () => {
            if (had)
                setAttribute(element, attribute, old);
            else
                removeAttribute(element, attribute);
        };
    }

    // The submitter's formtarget wins over the form's target.
    function retargetForm(form, submitter) {
        if (submitter && hasAttribute(submitter, 'formtarget')) {
            return opensNewWindow(getAttribute(submitter, 'formtarget')) ? pointAtTop(submitter, 'formtarget') : null;
        }
        return opensNewWindow(targetOf(form, 'target')) ? pointAtTop(form, 'target') : null;
    }

    const seen = new WeakSet();

    // A click inside a shadow root reaches the window too, which may not see
    // into the root: whichever listener finds the link acts, once.
    function onClick(event) {
        if (seen.has(event))
            return;
        if (event.button !== 0 || event.ctrlKey || event.shiftKey || event.metaKey || event.altKey)
            return;
        if (!userAsked(event) || !mayNavigateTop())
            return;
        const link = composedPath(event).find(
            (node) => (node instanceof Anchor || node instanceof Area) && hasAttribute(node, 'href'));
        if (!link || hasAttribute(link, 'download'))
            return;
        seen.add(event);
        if (opensNewWindow(targetOf(link, 'target'))) {
            const restore = pointAtTop(link, 'target');
            later(restore, 0);
        }
    }

    // The page's own submit handlers run after this one and may aim the form
    // at a new window themselves: the form is looked at again once they are
    // done, by a handler added after theirs.
    function onSubmit(event) {
        const form = event.target;
        if (seen.has(event) || !(form instanceof FormElement) || !userAsked(null) || !mayNavigateTop())
            return;
        seen.add(event);
        const submitter = event.submitter;
        const restore = retargetForm(form, submitter);
        if (restore)
            later(restore, 0);
        addListener(form, 'submit', (again) => {
            if (again !== event || event.defaultPrevented)
                return;
            const restoreAgain = retargetForm(form, submitter);
            if (restoreAgain)
                later(restoreAgain, 0);
        }, {once: true});
    }

    function watch(target) {
        addListener(target, 'click', onClick, true);
        addListener(target, 'submit', onSubmit, true);
    }
    watch(window);

    // A shadow root the parser made from the page's HTML (a template with
    // shadowrootmode) was never attached by script: it is watched once a
    // user's click or key comes out of it, before the form inside submits.
    // A closed one hides its inside from the window, and stays unseen.
    function watchRootsOnTheWay(event) {
        for (const node of composedPath(event)) {
            if (node instanceof Root)
                watch(node);
        }
    }
    addListener(window, 'click', watchRootsOnTheWay, true);
    addListener(window, 'keydown', watchRootsOnTheWay, true);

    Element.prototype.attachShadow = function attachShadowWatched(init) {
        const root = attachShadow(this, init);
        watch(root);
        return root;
    };

    // A form the page submits by script fires no event: the submission reads
    // the target at once, so it is put back as soon as the call returns.
    HTMLFormElement.prototype.submit = function submit() {
        const restore = this instanceof FormElement && userAsked(null) && mayNavigateTop()
            ? retargetForm(this, null) : null;
        try {
            return submitForm(this);
        } finally {
            if (restore)
                restore();
        }
    };
})();
)JS";

} // namespace

QWebEngineScript NewWindowTargetScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quorlane-new-window-targets"));
    script.setSourceCode(QString::fromUtf8(kSource));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

} // namespace quorlane
