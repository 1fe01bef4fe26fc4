/*
 * Builds the two scripts that carry calls between a page and the host, by filling placeholders in
 * fixed templates. A call becomes one JSON text with a number, crosses to the port script as a DOM
 * event on a detached node, and is posted to the host with the nonce. The answer returns the same
 * way, and the page script uses its number to find and settle the stored promise. Host events
 * enter through a function the port script defines in its own world and end at the page's
 * listeners. Until the two scripts have joined, invoke rejects instead of queueing.
 */
#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "wvf/events.hpp"

namespace wvf::detail {
namespace {

// Main world. Takes what it uses before any page script runs, holds no
// secret, and reaches the port script only through `channel`, a node that
// is never in the document. Both worlds offer the hand-over at start, so it
// works in either order of injection.
constexpr const char* kPageScript = R"JS((function () {
  'use strict';
  if (location.protocol !== 'app:' || location.host !== 'localhost' || window.__hostBridge) return;
  var stringify = JSON.stringify, parse = JSON.parse;
  var Custom = CustomEvent, Mouse = MouseEvent, PromiseOf = Promise, MapOf = Map;
  var target = EventTarget.prototype;
  var channel = document.createElement('span');
  var send = target.dispatchEvent.bind(channel);
  var atDocument = target.dispatchEvent.bind(document);
  var LABEL = __LABEL__;
  var listeners = new MapOf();
  var calls = new MapOf();
  var connected = false;
  var nextId = 1, nextCall = 1;

  function offer() { atDocument(new Mouse('__wvf-port', { relatedTarget: channel })); }
  target.addEventListener.call(document, '__wvf-port-waiting', offer, true);
  target.addEventListener.call(channel, '__wvf-connected', function () {
    connected = true;
    target.removeEventListener.call(document, '__wvf-port-waiting', offer, true);
  });
  target.addEventListener.call(channel, '__wvf-reply', function (e) {
    var r;
    try {
      r = parse(e.detail);
    } catch (err) {
      return;
    }
    var call = r && calls.get(r.id);
    if (!call) return;
    calls.delete(r.id);
    if (r.ok) call.resolve(r.value);
    else call.reject(r.error);
  });
  target.addEventListener.call(channel, '__wvf-event', function (e) {
    if (typeof e.detail === 'string') deliver(parse(e.detail));
  });
  offer();

  function argumentError(cmd, arg, reason) {
    return '命令 ' + cmd + ' 的参数 ' + arg + ' 无效：' + reason;
  }

  function invoke(cmd, args) {
    cmd = String(cmd);
    var id = nextCall++, text;
    try {
      // One flat text, made once: the port script sends it as it is.
      text = stringify({ id: id, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return PromiseOf.reject(argumentError(cmd, 'args', '无法转换为 JSON'));
    }
    if (!connected) return PromiseOf.reject('命令 ' + cmd + ' 只能由应用自身的页面调用');
    return new PromiseOf(function (resolve, reject) {
      calls.set(id, { resolve: resolve, reject: reject });
      // One event per call: WebKit may run pending promise jobs when a
      // listener of the other world returns, so a call is never split.
      send(new Custom('__wvf-call', { detail: text }));
    });
  }

  function removeListener(event, id) {
    var m = listeners.get(event);
    if (!m) return;
    m.delete(id);
    if (m.size === 0) listeners.delete(event);
  }

  function listen(event, handler) {
    event = String(event);
    if (typeof handler !== 'function') {
      return PromiseOf.reject(argumentError('plugin:event|listen', 'handler', '应为函数'));
    }
    var id = nextId++;
    // Registered before the host knows, so no event slips between the two.
    var m = listeners.get(event);
    if (!m) { m = new MapOf(); listeners.set(event, m); }
    m.set(id, handler);
    return invoke('plugin:event|listen', { event: event, handler: id }).then(function () {
      var done = false;
      return function unlisten() {
        if (done) return PromiseOf.resolve();
        done = true;
        removeListener(event, id);
        return invoke('plugin:event|unlisten', { event: event, eventId: id }).then(function () {});
      };
    }, function (err) {
      removeListener(event, id);
      throw err;
    });
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  function emitTo(label, event, payload) {
    return invoke('plugin:event|emit_to', {
      target: String(label), event: String(event), payload: payload === undefined ? null : payload,
    });
  }

  function deliver(e) {
    var m = listeners.get(e.event);
    if (!m) return;
    Array.from(m.values()).forEach(function (fn) {
      try {
        fn({ event: e.event, payload: e.payload, source: e.source });
      } catch (err) {
        setTimeout(function () { throw err; });
      }
    });
  }

  Object.defineProperty(window, '__hostBridge', {
    value: Object.freeze({ label: LABEL, invoke: invoke, listen: listen, emit: emit, emitTo: emitTo }),
    enumerable: true,
  });
})();
)JS";

// Bridge world: the only code that can post to the host. The nonce never
// leaves this script; a message is [nonce, the page's text].
constexpr const char* kPortScript = R"JS((function () {
  'use strict';
  if (location.protocol !== 'app:' || location.host !== 'localhost') return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.hostBridge;
  if (!port || window.__DELIVER__) return;
  var post = port.postMessage.bind(port);
  var stringify = JSON.stringify;
  var NONCE = __NONCE__;
  var channel = null;

  function answer(text) {
    channel.dispatchEvent(new CustomEvent('__wvf-reply', { detail: text }));
  }
  // The host gives the call's number back with the answer, so the text is
  // passed on without being read here.
  function call(e) {
    var d = e.detail;
    if (typeof d !== 'string') return;
    post([NONCE, d]).then(function (reply) {
      answer(String(reply));
    }, function (err) {
      var id = null;
      try { id = JSON.parse(d).id; } catch (ignored) {}
      answer(stringify({ id: id, ok: false, error: String((err && err.message) || err) }));
    });
  }
  function connect(e) {
    if (channel || !e.relatedTarget) return;
    channel = e.relatedTarget;
    document.removeEventListener('__wvf-port', connect, true);
    channel.addEventListener('__wvf-call', call);
    channel.dispatchEvent(new CustomEvent('__wvf-connected'));
  }
  document.addEventListener('__wvf-port', connect, true);
  document.dispatchEvent(new CustomEvent('__wvf-port-waiting'));

  Object.defineProperty(window, '__DELIVER__', {
    value: function (text) {
      if (channel) channel.dispatchEvent(new CustomEvent('__wvf-event', { detail: String(text) }));
    },
  });
})();
)JS";

// Changes s in place, from left to right. The text searched for must not be empty: an empty one
// matches at every position, and the loop would keep inserting without end.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the placeholder
  // itself is not expanded again and the loop ends. With "x = __LABEL__;" and "main" in quotes,
  // the match is at 4, nine characters give way to six, and the search goes on at 10, the
  // semicolon, where it finds nothing more.
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

}  // namespace

// The label is the only part that differs between windows; the page reads it back as the label
// field of the frozen bridge object.
std::string page_script(const std::string& label) {
  // Works on a copy, so the template keeps its placeholders for the next window.
  std::string s = kPageScript;
  // dump() adds the quotes and escapes what is inside, so the template has the bare placeholder
  // and any label stays one string literal: a"b arrives as "a\"b". A label that is not valid UTF-8
  // makes dump throw, as no other error handler is given here.
  replace_all(s, "__LABEL__", nlohmann::json(label).dump());
  return s;
}

// The nonce must be the one in the window's record, because on_message hands the record's nonce to
// the parser together with the one the script sends.
std::string port_script(const std::string& nonce) {
  std::string s = kPortScript;
  // Quoted by dump() like the label. The next pass also scans the text put in here, so the nonce
  // must not contain the other placeholder.
  replace_all(s, "__NONCE__", nlohmann::json(nonce).dump());
  // Put in without quotes, because the template uses the name in two ways: after a dot, in the
  // check that stops a second run in the same document, and inside a quoted property name. It
  // therefore has to be a plain JavaScript identifier. deliver_event builds its call from the same
  // constant, so both sides change together.
  replace_all(s, "__DELIVER__", EventRouter::kDeliverFunction);
  return s;
}

}  // namespace wvf::detail
