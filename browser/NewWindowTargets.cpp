#include "NewWindowTargets.h"

namespace quorlane {
namespace {

// Clicks with a modifier or another button keep their own meaning (a new
// window, a download); they reach the engine's new-window request as before.
// A frame the page sandboxed may not navigate the top-level frame: its
// elements are left alone, for the same reason.
constexpr char kSource[] = R"JS(
(function () {
    'use strict';
    function mayNavigateTop() {
        if (window === window.top)
            return true;
        try {
            const element = window.frameElement;
            if (element)
                return !element.hasAttribute('sandbox');
        } catch (e) {
        }
        return self.origin !== 'null';
    }
    if (!mayNavigateTop())
        return;

    function frameNames() {
        const names = new Set();
        const visit = (win) => {
            let doc = null;
            try {
                names.add(win.name);
                doc = win.document;
            } catch (e) {
            }
            if (doc) {
                for (const frame of doc.querySelectorAll('iframe[name], frame[name]'))
                    names.add(frame.getAttribute('name'));
            }
            for (let i = 0; i < win.frames.length; ++i)
                visit(win.frames[i]);
        };
        visit(window.top);
        return names;
    }

    function opensNewWindow(target) {
        const name = (target || '').trim();
        const lower = name.toLowerCase();
        if (name === '' || lower === '_self' || lower === '_parent' || lower === '_top')
            return false;
        return lower === '_blank' || !frameNames().has(name);
    }

    function targetOf(element, attribute) {
        if (element.hasAttribute(attribute))
            return element.getAttribute(attribute);
        const base = element.ownerDocument.querySelector('base[target]');
        return base ? base.getAttribute('target') : '';
    }

    function pointAtTop(element, attribute) {
        const had = element.hasAttribute(attribute);
        const old = element.getAttribute(attribute);
        element.setAttribute(attribute, '_top');
        setTimeout(() => {
            if (had)
                element.setAttribute(attribute, old);
            else
                element.removeAttribute(attribute);
        }, 0);
    }

    window.addEventListener('click', (event) => {
        if (event.button !== 0 || event.ctrlKey || event.shiftKey || event.metaKey || event.altKey)
            return;
        const link = event.composedPath().find(
            (node) => (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute('href'));
        if (!link || link.hasAttribute('download'))
            return;
        if (opensNewWindow(targetOf(link, 'target')))
            pointAtTop(link, 'target');
    }, true);

    window.addEventListener('submit', (event) => {
        const form = event.target;
        if (!(form instanceof HTMLFormElement))
            return;
        const submitter = event.submitter;
        if (submitter && submitter.hasAttribute('formtarget')) {
            if (opensNewWindow(submitter.getAttribute('formtarget')))
                pointAtTop(submitter, 'formtarget');
            return;
        }
        if (opensNewWindow(targetOf(form, 'target')))
            pointAtTop(form, 'target');
    }, true);
})();
)JS";

} // namespace

QWebEngineScript NewWindowTargetScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quorlane-new-window-targets"));
    script.setSourceCode(QString::fromUtf8(kSource));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

} // namespace quorlane
