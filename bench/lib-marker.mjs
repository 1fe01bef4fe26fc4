// The one timing mark the benchmark adds to the built front end: a script
// placed before the page's own, the same in every subject. It reports to the
// benchmark's mark server (times as epoch ms from the page's own clock) and,
// in the main window, takes the benchmark's commands once the sign-in form is
// usable: open secondary windows, sign in.
//
// Reports (POST /mark, JSON): first (the first script runs), form (the sign-in
// form is usable), window (a secondary window's confirmation view is usable),
// fitted (a secondary window has its size), opening (the open command
// arrived), click (the sign-in button is clicked), figures (the admin
// workbench shows its figures), size (asked for). Each carries the window's
// label and its inner and outer size.
import { FORM_READY } from './lib-login-probe.mjs'

export const SECONDARY_SIZE = { width: 520, height: 330 }

/** The confirmation window's payload, as the front end encodes it (base64 of UTF-8 JSON). */
export function confirmationPayload(requestID) {
  const json = JSON.stringify({ title: '删除客户', message: '确认删除客户“王海燕”？', confirmText: '删除', cancelText: '取消', danger: true, requestID })
  return encodeURIComponent(Buffer.from(json, 'utf8').toString('base64'))
}

/** Hash address of secondary window `id` (the `bw` parameter names it in a browser). */
export function secondaryHash(id) {
  return `#/desktop-dialog/confirmation?payload=${confirmationPayload(`bench-${id}`)}&bw=${encodeURIComponent(id)}`
}

export function markerScript(markUrl) {
  const { width, height } = SECONDARY_SIZE
  return `<script>(function () {
  var MARK = ${JSON.stringify(markUrl)};
  var bridge = window.__hostBridge;
  var named = /[?&]bw=([^&]+)/.exec(location.hash);
  var label = bridge ? bridge.label : named ? decodeURIComponent(named[1]) : 'main';
  var now = function () { return performance.timeOrigin + performance.now(); };
  var send = function (kind, extra) {
    var body = { kind: kind, label: label, t: now(), inner: [innerWidth, innerHeight], outer: [outerWidth, outerHeight] };
    for (var k in extra || {}) body[k] = extra[k];
    fetch(MARK + '/mark', { method: 'POST', body: JSON.stringify(body), keepalive: true }).catch(function () {});
  };
  var watch = function (test, done) {
    if (test()) return done();
    var observer = new MutationObserver(function () { if (test()) { observer.disconnect(); done(); } });
    observer.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
  };
  if (label !== 'main') {
    // a browser may open it at another size (chromium's --window-size applies to
    // popups too): resize, wait for the resize to land, look again
    var fit = function (tries, done) {
      if (bridge || tries === 0 || (innerWidth === ${width} && innerHeight === ${height})) return done();
      if (!(outerWidth > 0 && outerHeight > 0)) return void setTimeout(function () { fit(tries - 1, done); }, 50);
      var moved = false;
      var next = function () {
        if (moved) return;
        moved = true;
        removeEventListener('resize', next);
        setTimeout(function () { fit(tries - 1, done); }, 30);
      };
      addEventListener('resize', next);
      setTimeout(next, 500);
      try { resizeTo(${width} + outerWidth - innerWidth, ${height} + outerHeight - innerHeight); } catch (e) { next(); }
    };
    fit(10, function () { send('fitted'); });
    send('first');
    watch(function () {
      var buttons = document.querySelectorAll('.confirmation-window__footer button');
      return buttons.length === 2 && !buttons[1].disabled && !document.getElementById('app-startup');
    }, function () { send('window'); });
    return;
  }
  // A browser keeps a session across starts and signs in again by itself; the
  // host never does. Every start here shows the sign-in form.
  if (!bridge) try { localStorage.removeItem('qvd.desktop.auth-session.v1'); } catch (e) {}
  send('first');
  var popups = [];
  var run = function (cmd) {
    if (cmd.op === 'open') {
      send('opening', { count: cmd.ids.length });
      cmd.ids.forEach(function (id, i) {
        var hash = cmd.hashes[i];
        if (bridge) {
          bridge.invoke('plugin:webview|create_webview_window', { options: {
            label: 'dialog-confirmation-' + Date.now() + '-' + id.replace(/\\D/g, ''), url: '/' + hash, title: '删除客户',
            width: ${width}, height: ${height}, minWidth: 420, minHeight: 280, center: true, resizable: true, decorations: true, focus: true } });
        } else {
          popups.push(window.open(location.href.split('#')[0] + hash, id, 'popup,width=${width},height=${height}'));
        }
      });
    } else if (cmd.op === 'signin') {
      var fill = function (selector, value) {
        var input = document.querySelector(selector);
        input.value = value;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      fill('input[name="username"]', cmd.username);
      fill('input[name="password"]', cmd.password);
      // where the time goes: when the shell and the page appear, and the API calls
      var clicked = performance.now(), steps = {};
      var parts = { shell: '.app-shell', bell: '.notification-bell', page: '.workbench' };
      watch(function () {
        for (var k in parts) if (!(k in steps) && document.querySelector(parts[k])) steps[k] = performance.now() - clicked;
        return !!document.querySelector('.admin-dashboard svg.trend-chart');
      }, function () {
        var api = performance.getEntriesByType('resource').filter(function (e) { return e.startTime >= clicked - 1 && e.name.indexOf('/api/') >= 0; })
          .map(function (e) { return [e.name.split('/api/')[1].split('?')[0], e.startTime - clicked, e.responseEnd - clicked]; });
        send('figures', { steps: steps, api: api });
      });
      send('click');
      document.querySelector('button[type="submit"]').click();
    } else if (cmd.op === 'size') {
      send('size');
    }
  };
  var poll = function () {
    fetch(MARK + '/next').then(function (r) { return r.json(); }).then(function (cmd) { run(cmd); poll(); },
      function () { setTimeout(poll, 200); });
  };
  var formReady = ${FORM_READY};
  watch(formReady, function () { send('form'); poll(); });
})()</script>`
}
