/*
 * Drives the pointer script in the page from C++. Arming injects the script into the application's
 * script world and starts a poll timer, and each poll asks the script for its oldest queued click.
 * That click comes back as a JSON string and leaves as a clicked signal carrying a PointedClick.
 * Marks and page counts go to the script as short calls of their own. armed_ is the C++ side of
 * the pointer's state: it decides whether a finished load injects again and whether a poll's
 * answer is used. Every script runs in ApplicationWorld, so the page's own scripts never see
 * window.__tessalyPointer.
 */
#include "gui/teach/PagePointer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace tessaly {

namespace {

// How often the page is asked for a click.
constexpr int kPollMs = 80;

// The pointer, installed once per page as window.__tessalyPointer in the
// application's own script world. Marks and the outline are boxes in an
// overlay that takes no clicks; frames get a shield that takes theirs (a
// frame's document is out of reach, and a click in it must not navigate).
const char* const kPointerScript = R"JS(
(function () {
  if (window.__tessalyPointer) { window.__tessalyPointer.arm(); return true; }
  var NUMBER = 'data-tessaly-n';
  var armed = false, root = null, outline = null, queue = [], next = 0;
  var marks = { match: [], chosen: [] }, marked = { match: [], chosen: [] };
  var colours = { match: ['2px solid #2b8a3e', 'rgba(43,138,62,0.14)'],
                  chosen: ['3px solid #1c7ed6', 'rgba(28,126,214,0.16)'] };
  function makeRoot() {
    if (root && root.isConnected) return;
    root = document.createElement('div');
    root.setAttribute('data-tessaly-overlay', '');
    root.style.cssText = 'position:absolute;left:0;top:0;width:0;height:0;margin:0;padding:0;border:0;' +
      'z-index:2147483647;pointer-events:none;';
    document.documentElement.appendChild(root);
    outline = box('2px dashed #e8590c', 'rgba(232,89,12,0.06)');
    marks = { match: [], chosen: [] };
  }
  function box(border, fill) {
    var b = document.createElement('div');
    b.style.cssText = 'position:absolute;pointer-events:none;box-sizing:border-box;margin:0;padding:0;' +
      'border:' + border + ';background:' + fill + ';display:none;';
    root.appendChild(b);
    return b;
  }
  function place(b, el) {
    var r = el.getBoundingClientRect();
    if (!r.width && !r.height) { b.style.display = 'none'; return; }
    b.style.left = (r.left + window.scrollX) + 'px';
    b.style.top = (r.top + window.scrollY) + 'px';
    b.style.width = r.width + 'px';
    b.style.height = r.height + 'px';
    b.style.display = 'block';
  }
  function ours(el) { return root && (el === root || root.contains(el)); }
  function shields() {
    if (!root) return;
    var old = root.querySelectorAll('[data-tessaly-shield]');
    var frames = document.querySelectorAll('iframe, frame, embed, object');
    for (var i = frames.length; i < old.length; ++i) old[i].remove();
    for (var j = 0; j < frames.length; ++j) {
      var s = old[j];
      if (!s) {
        s = document.createElement('div');
        s.setAttribute('data-tessaly-shield', '');
        s.style.cssText = 'position:absolute;pointer-events:auto;cursor:not-allowed;background:rgba(0,0,0,0.04);';
        root.appendChild(s);
      }
      place(s, frames[j]);
    }
  }
  // marked[kind]: the elements marked (looked up once per mark call).
  function redraw() {
    if (!root) return;
    ['match', 'chosen'].forEach(function (kind) {
      var list = marks[kind];
      while (list.length > marked[kind].length) list.pop().remove();
      for (var i = 0; i < marked[kind].length; ++i) {
        if (!list[i]) list[i] = box(colours[kind][0], colours[kind][1]);
        var el = marked[kind][i];
        if (el && el.isConnected) place(list[i], el); else list[i].style.display = 'none';
      }
    });
    shields();
  }
  function number() {
    var all = document.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i)
      if (!ours(all[i]) && !all[i].hasAttribute(NUMBER)) all[i].setAttribute(NUMBER, String(next++));
  }
  function snapshot(target) {
    number();
    var parent = root.parentNode;
    parent.removeChild(root);
    var html = document.documentElement.outerHTML;
    parent.appendChild(root);
    return { html: html, address: location.href, element: Number(target.getAttribute(NUMBER)) };
  }
  function onMove(e) {
    if (!armed) return;
    makeRoot();
    var t = e.target;
    if (!t || t.nodeType !== 1 || (ours(t) && !t.hasAttribute('data-tessaly-shield'))) return;
    place(outline, t);
  }
  function swallow(e) {
    if (!armed) return;
    e.preventDefault();
    e.stopPropagation();
    e.stopImmediatePropagation();
  }
  function onClick(e) {
    if (!armed) return;
    swallow(e);
    if (e.button !== 0) return;
    makeRoot();
    var t = e.target;
    if (t && t.hasAttribute && t.hasAttribute('data-tessaly-shield'))
      queue.push({ html: '', address: location.href, element: -1 });
    else if (t && t.nodeType === 1 && !ours(t))
      queue.push(snapshot(t));
  }
  var swallowed = ['mousedown', 'mouseup', 'pointerdown', 'pointerup', 'dblclick', 'auxclick', 'contextmenu',
                   'submit', 'touchstart', 'touchend'];
  window.addEventListener('mouseover', onMove, true);
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('click', onClick, true);
  swallowed.forEach(function (type) { window.addEventListener(type, swallow, true); });
  window.addEventListener('scroll', redraw, true);
  window.addEventListener('resize', redraw, true);
  window.__tessalyPointer = {
    arm: function () {
      armed = true;
      makeRoot();
      redraw();
      document.documentElement.setAttribute('data-tessaly-pointing', '');
    },
    disarm: function () {
      armed = false;
      document.documentElement.removeAttribute('data-tessaly-pointing');
      marked = { match: [], chosen: [] };
      if (root) root.remove();
      root = null;
      var all = document.querySelectorAll('[' + NUMBER + ']');
      for (var i = 0; i < all.length; ++i) all[i].removeAttribute(NUMBER);
      next = 0;
    },
    take: function () {
      if (armed) redraw();
      return queue.length ? JSON.stringify(queue.shift()) : '';
    },
    mark: function (kind, numbers) {
      var wanted = {};
      numbers.forEach(function (n) { wanted[String(n)] = true; });
      var found = [], all = document.querySelectorAll('[' + NUMBER + ']');
      for (var i = 0; i < all.length; ++i)
        if (wanted[all[i].getAttribute(NUMBER)]) found.push(all[i]);
      marked[kind] = found;
      makeRoot();
      redraw();
    },
    count: function () {
      return JSON.stringify({ links: document.querySelectorAll('a[href], area[href]').length,
                              frames: document.querySelectorAll('iframe, frame').length });
    }
  };
  window.__tessalyPointer.arm();
  return true;
})();
)JS";

} // namespace

// The poll timer belongs to this object and runs only between Arm and Disarm.
PagePointer::PagePointer(QWebEngineView& view, QObject* parent) : QObject(parent), view_(view)
{
    poll_ = new QTimer(this);
    // A click waits in the script's queue about 80 ms at most before it is taken, unless an
    // earlier answer is still on its way.
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &PagePointer::Poll);
    // A page loaded while pointing gets the pointer too.
    connect(&view_, &QWebEngineView::loadFinished, this, [this] {
        // A new document has no window.__tessalyPointer, so the script installs itself afresh; on
        // a page that already has it, the script only arms again, so listeners are never added
        // twice.
        if (armed_)
            Inject();
    });
}

PagePointer::~PagePointer() = default;

void PagePointer::Run(const QString& script)
{
    // No callback is given, so whatever the script returns is dropped; the calls sent this way
    // guard themselves with window.__tessalyPointer && so that a page without the pointer stays
    // quiet.
    view_.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void PagePointer::Inject()
{
    // The script installs itself once per document and arms on every run, so injecting also serves
    // as re-arming.
    Run(QString::fromUtf8(kPointerScript));
}

void PagePointer::Arm()
{
    // Set before injecting, so that a load finishing meanwhile injects again and the first poll's
    // answer is accepted.
    armed_ = true;
    Inject();
    poll_->start();
}

void PagePointer::Disarm()
{
    // Cleared first, so that a poll already under way drops its answer in its callback.
    armed_ = false;
    poll_->stop();
    // disarm takes off the overlay, the pointing attribute and every element number, and starts
    // numbering again at 0, so the next snapshot numbers the page afresh.
    Run(QStringLiteral("window.__tessalyPointer && window.__tessalyPointer.disarm();"));
}

void PagePointer::MarkElements(const QVector<int>& numbers, Mark kind)
{
    // The numbers become a JavaScript array literal: {4, 17} gives mark('match', [4,17]), and an
    // empty vector gives [], which clears that kind.
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    // The script looks elements up by their data-tessaly-n once per call and redraws; a number no
    // element carries is simply not marked.
    Run(QStringLiteral("window.__tessalyPointer && window.__tessalyPointer.mark('%1', [%2]);")
            .arg(kind == Mark::Match ? QStringLiteral("match") : QStringLiteral("chosen"),
                 list.join(QLatin1Char(','))));
}

void PagePointer::ClearMarks()
{
    // Clearing is marking nothing of each kind; the hover outline and the frame shields stay.
    MarkElements({}, Mark::Match);
    MarkElements({}, Mark::Chosen);
}

void PagePointer::CountPage()
{
    // When the pointer is not installed, the page is counted directly, so an answer of the same
    // JSON shape comes either way.
    view_.page()->runJavaScript(
        QStringLiteral("window.__tessalyPointer ? window.__tessalyPointer.count() : "
                       "JSON.stringify({links: document.querySelectorAll('a[href], area[href]').length, "
                       "frames: document.querySelectorAll('iframe, frame').length})"),
        QWebEngineScript::ApplicationWorld, [this](const QVariant& result) {
            // A result that is not JSON gives an empty object, and both counts then read 0.
            const QJsonObject counts = QJsonDocument::fromJson(result.toString().toUtf8()).object();
            emit pageCounted(counts.value(QStringLiteral("links")).toInt(),
                             counts.value(QStringLiteral("frames")).toInt());
        });
}

void PagePointer::Poll()
{
    // One question at a time: a large page's snapshot takes a while to come.
    if (polling_ || !armed_)
        return;
    // Set before the asynchronous call and cleared in its callback; without it, timer ticks during
    // a slow snapshot would pile up more take() calls.
    polling_ = true;
    view_.page()->runJavaScript(QStringLiteral("window.__tessalyPointer ? window.__tessalyPointer.take() : null"),
                                QWebEngineScript::ApplicationWorld, [this](const QVariant& result) {
                                    // Cleared before anything else, so that no early return below
                                    // can block later polls.
                                    polling_ = false;
                                    // A Disarm between the question and the answer drops the
                                    // click.
                                    if (!armed_)
                                        return;
                                    if (result.isNull()) {
                                        // A page without the pointer: its scripts replaced the
                                        // document, or its load is not over (then it comes again).
                                        Inject();
                                        return;
                                    }
                                    const QString text = result.toString();
                                    // An empty string is the script's answer when no click is
                                    // queued.
                                    if (text.isEmpty())
                                        return;
                                    // The script queues {html, address, element}; a click on a
                                    // frame shield has empty html and element -1.
                                    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
                                    PointedClick click;
                                    click.html = object.value(QStringLiteral("html")).toString();
                                    click.address = object.value(QStringLiteral("address")).toString();
                                    // A missing or non-numeric element reads as -1, which
                                    // PointedClick treats as a click in a frame.
                                    click.element = object.value(QStringLiteral("element")).toInt(-1);
                                    // One click per poll: further queued clicks come on later
                                    // ticks, in the order they were made.
                                    emit clicked(click);
                                });
}

} // namespace tessaly
