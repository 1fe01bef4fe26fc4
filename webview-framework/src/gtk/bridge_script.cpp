#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace wvf::detail {
namespace {

// Captures the message port and JSON at document start, so later page code
// cannot swap them out. The nonce ties each message to this script: frames
// that did not get it (other origins inside the page) cannot call the host.
constexpr const char* kScript = R"JS((function () {
  'use strict';
  if (location.protocol !== 'app:' || location.host !== 'localhost') return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.hostBridge;
  if (!port || window.__hostBridge) return;
  var post = port.postMessage.bind(port);
  var stringify = JSON.stringify, parse = JSON.parse;
  var LABEL = __LABEL__, NONCE = __NONCE__;
  var listeners = new Map();
  var nextId = 1;

  function argumentError(cmd, arg, reason) {
    return '命令 ' + cmd + ' 的参数 ' + arg + ' 无效：' + reason;
  }

  function invoke(cmd, args) {
    cmd = String(cmd);
    var text;
    try {
      text = stringify({ nonce: NONCE, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(argumentError(cmd, 'args', '无法转换为 JSON'));
    }
    return post(text).then(function (reply) {
      var r = parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    }, function (e) {
      throw String((e && e.message) || e);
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
      return Promise.reject(argumentError('plugin:event|listen', 'handler', '应为函数'));
    }
    var id = nextId++;
    // Registered before the host knows, so no event slips between the two.
    var m = listeners.get(event);
    if (!m) { m = new Map(); listeners.set(event, m); }
    m.set(id, handler);
    return invoke('plugin:event|listen', { event: event, handler: id }).then(function () {
      var done = false;
      return function unlisten() {
        if (done) return Promise.resolve();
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

  Object.defineProperty(window, '__hostBridgeDeliver', { value: deliver });
  Object.defineProperty(window, '__hostBridge', {
    value: Object.freeze({ label: LABEL, invoke: invoke, listen: listen, emit: emit, emitTo: emitTo }),
    enumerable: true,
  });
})();
)JS";

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

}  // namespace

std::string bridge_script(const std::string& label, const std::string& nonce) {
  std::string s = kScript;
  replace_all(s, "__LABEL__", nlohmann::json(label).dump());
  replace_all(s, "__NONCE__", nlohmann::json(nonce).dump());
  return s;
}

}  // namespace wvf::detail
