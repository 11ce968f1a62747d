/*
 * Holds the JavaScript source that gives a page its window, console, timers, location, history,
 * document and XMLHttpRequest on top of a set of native hooks. Calling the script's function
 * installs these globals and returns fireTimer, fetchDone, contentLoaded and loaded for the native
 * side to call. Timers and requests go out through the hooks under numeric ids, and their results
 * return through fireTimer and fetchDone, which look the id up in a map. An id that was removed by
 * clearTimeout or abort is no longer found, so a late event for it does nothing.
 */
#include "src/renderer/page_builtins.h"

namespace cefengine {

// Evaluates to a function to be called once per global: a second call throws when it redefines the
// non-configurable location. The raw string ends at its delimiter, which the script must not
// contain. callerLocation reads the third stack line, so console methods must call it directly.
// fireTimer re-arms an interval before its callback, so that clearInterval works from inside;
// fetchDone frees the id before its events, so that a handler may open and send again. Going from
// page#one to page#two only sets the URL and fires hashchange, while a target without a fragment
// goes to hooks.navigate.
const char kPageBuiltinsScript[] = R"JS((function(hooks, initialUrl, initialTitle) {
  'use strict';
  var global = globalThis;
  var slice = Array.prototype.slice;

  function define(target, name, value) {
    Object.defineProperty(target, name, {value: value, writable: true, configurable: true});
  }
  function report(error) { hooks.reportError(error); }

  // Listeners of one target; every listener runs even when an earlier one throws.
  function EventTargetMixin(target) {
    var listeners = {};
    define(target, 'addEventListener', function(type, listener) {
      if (typeof listener !== 'function' && !(listener && listener.handleEvent)) return;
      var list = listeners[type] || (listeners[type] = []);
      if (list.indexOf(listener) < 0) list.push(listener);
    });
    define(target, 'removeEventListener', function(type, listener) {
      var list = listeners[type];
      if (!list) return;
      var at = list.indexOf(listener);
      if (at >= 0) list.splice(at, 1);
    });
    define(target, 'dispatchEvent', function(event) {
      if (!event.target) event.target = target;
      event.currentTarget = target;
      var handler = target['on' + event.type];
      var list = (listeners[event.type] || []).slice();
      if (typeof handler === 'function') list.unshift(handler);
      list.forEach(function(listener) {
        try {
          if (typeof listener === 'function') listener.call(target, event);
          else listener.handleEvent(event);
        } catch (e) { report(e); }
      });
      return !event.defaultPrevented;
    });
  }
  function makeEvent(type, fields) {
    var event = {type: type, bubbles: false, cancelable: false, defaultPrevented: false,
                 timeStamp: Date.now(), target: null, currentTarget: null,
                 preventDefault: function() { this.defaultPrevented = true; },
                 stopPropagation: function() {}};
    for (var key in fields || {}) event[key] = fields[key];
    return event;
  }

  // window
  Object.defineProperty(global, 'window', {value: global, writable: false, configurable: false});
  define(global, 'self', global);
  define(global, 'top', global);
  define(global, 'parent', global);
  define(global, 'frames', global);
  EventTargetMixin(global);
  global.onload = null;
  define(global, 'Event', function Event(type) { return makeEvent(type); });

  // console
  function callerLocation() {
    var lines = String(new Error().stack || '').split('\n');
    // [0] is this function, [1] the console method, [2] the page's code.
    var match = /^(?:.*@)?(.*):(\d+):\d+$/.exec(lines[2] || '');
    return match ? {source: match[1], line: +match[2]} : {source: '', line: 0};
  }
  function describe(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    if (value && typeof value === 'object') {
      try { return JSON.stringify(value); } catch (e) { return String(value); }
    }
    return String(value);
  }
  function consoleMethod(level) {
    return function() {
      var where = callerLocation();
      hooks.console(level, slice.call(arguments).map(describe).join(' '), where.source, where.line);
    };
  }
  var console = {};
  ['log', 'info', 'debug', 'trace'].forEach(function(name) { console[name] = consoleMethod('info'); });
  console.warn = consoleMethod('warning');
  console.error = consoleMethod('error');
  console.assert = function(condition) {
    if (condition) return;
    var where = callerLocation();
    hooks.console('error', 'Assertion failed: ' + slice.call(arguments, 1).map(describe).join(' '),
                  where.source, where.line);
  };
  define(global, 'console', console);

  // timers
  var timers = new Map();
  var nextTimer = 1;
  function addTimer(callback, delay, args, repeat) {
    var id = nextTimer++;
    delay = Math.max(0, Number(delay) || 0);
    timers.set(id, {callback: callback, delay: delay, args: args, repeat: repeat});
    hooks.setTimer(id, delay);
    return id;
  }
  function clearTimer(id) {
    id = Number(id);
    if (timers.delete(id)) hooks.clearTimer(id);
  }
  define(global, 'setTimeout', function(callback, delay) {
    return addTimer(callback, delay, slice.call(arguments, 2), false);
  });
  define(global, 'setInterval', function(callback, delay) {
    return addTimer(callback, delay, slice.call(arguments, 2), true);
  });
  define(global, 'clearTimeout', clearTimer);
  define(global, 'clearInterval', clearTimer);

  // location
  var currentUrl = initialUrl;
  var urlPattern = /^([a-zA-Z][a-zA-Z0-9+.-]*:)(?:\/\/([^\/?#]*))?([^?#]*)(\?[^#]*)?(#.*)?$/;
  function part(index) {
    var match = urlPattern.exec(currentUrl);
    return match ? (match[index] || '') : '';
  }
  function withoutHash(url) { var at = url.indexOf('#'); return at < 0 ? url : url.slice(0, at); }
  function navigate(url) {
    var target = hooks.resolve(String(url));
    if (withoutHash(target) === withoutHash(currentUrl) && target.indexOf('#') >= 0) {
      var oldUrl = currentUrl;
      currentUrl = target;
      hooks.setUrl(target);
      if (oldUrl !== target) {
        global.dispatchEvent(makeEvent('hashchange', {oldURL: oldUrl, newURL: target}));
      }
      return;
    }
    hooks.navigate(target);
  }
  var location = {};
  Object.defineProperties(location, {
    href: {get: function() { return currentUrl; }, set: navigate, enumerable: true},
    protocol: {get: function() { return part(1); }, enumerable: true},
    host: {get: function() { return part(2); }, enumerable: true},
    hostname: {get: function() { return part(2).replace(/:\d+$/, ''); }, enumerable: true},
    port: {get: function() { var m = /:(\d+)$/.exec(part(2)); return m ? m[1] : ''; },
           enumerable: true},
    pathname: {get: function() { return part(3) || (part(2) ? '/' : ''); }, enumerable: true},
    search: {get: function() { var s = part(4); return s === '?' ? '' : s; }, enumerable: true},
    hash: {get: function() { var h = part(5); return h === '#' ? '' : h; },
           set: function(value) {
             value = String(value);
             navigate(withoutHash(currentUrl) + (value.charAt(0) === '#' ? value : '#' + value));
           }, enumerable: true},
    origin: {get: function() { return part(2) ? part(1) + '//' + part(2).toLowerCase() : 'null'; },
             enumerable: true}
  });
  location.assign = function(url) { navigate(url); };
  location.replace = function(url) { navigate(url); };
  location.reload = function() { hooks.reload(); };
  location.toString = function() { return currentUrl; };
  Object.defineProperty(global, 'location', {get: function() { return location; }, set: navigate,
                                             configurable: false});

  // history
  var history = {
    back: function() { hooks.historyGo(-1); },
    forward: function() { hooks.historyGo(1); },
    go: function(delta) { hooks.historyGo(Math.trunc(Number(delta) || 0)); }
  };
  Object.defineProperty(history, 'length', {get: function() { return hooks.historyLength(); }});
  define(global, 'history', history);

  // windows
  define(global, 'open', function(url, name) {
    hooks.open(hooks.resolve(url === undefined ? 'about:blank' : String(url)),
               name === undefined ? '' : String(name));
    return null;
  });
  define(global, 'close', function() { hooks.close(); });

  // document
  var title = initialTitle;
  var document = {readyState: 'loading'};
  EventTargetMixin(document);
  Object.defineProperties(document, {
    title: {get: function() { return title; },
            set: function(value) { title = String(value); hooks.setTitle(title); }},
    URL: {get: function() { return currentUrl; }},
    documentURI: {get: function() { return currentUrl; }},
    location: {get: function() { return location; }, set: navigate},
    defaultView: {value: global}
  });
  define(global, 'document', document);

  // XMLHttpRequest: asynchronous GET only.
  var requests = new Map();
  var nextRequest = 1;
  function XMLHttpRequest() {
    EventTargetMixin(this);
    this.readyState = 0;
    this.status = 0;
    this.statusText = '';
    this.responseText = '';
    this.response = '';
    this.responseType = '';
    this.responseURL = '';
    this.timeout = 0;
    this.withCredentials = false;
    this.onreadystatechange = null;
    this.onload = null;
    this.onerror = null;
    this.onloadend = null;
    this.onabort = null;
    define(this, '_mimeType', '');
    define(this, '_id', 0);
  }
  XMLHttpRequest.UNSENT = 0;
  XMLHttpRequest.OPENED = 1;
  XMLHttpRequest.HEADERS_RECEIVED = 2;
  XMLHttpRequest.LOADING = 3;
  XMLHttpRequest.DONE = 4;
  function changeState(request, state) {
    request.readyState = state;
    request.dispatchEvent(makeEvent('readystatechange'));
  }
  XMLHttpRequest.prototype.open = function(method, url, async) {
    if (String(method).toUpperCase() !== 'GET') {
      throw new Error('XMLHttpRequest: only GET requests are supported');
    }
    if (async === false) {
      throw new Error('XMLHttpRequest: only asynchronous requests are supported');
    }
    if (this._id) requests.delete(this._id);
    this._id = 0;
    this._url = hooks.resolve(String(url));
    this.status = 0;
    this.statusText = '';
    this.responseText = '';
    this.response = '';
    changeState(this, 1);
  };
  XMLHttpRequest.prototype.setRequestHeader = function() {
    if (this.readyState !== 1) throw new Error('XMLHttpRequest: the request is not open');
  };
  XMLHttpRequest.prototype.overrideMimeType = function() {};
  XMLHttpRequest.prototype.send = function() {
    if (this.readyState !== 1 || this._id) throw new Error('XMLHttpRequest: the request is not open');
    this._id = nextRequest++;
    requests.set(this._id, this);
    hooks.fetch(this._id, this._url);
  };
  XMLHttpRequest.prototype.abort = function() {
    if (!this._id) return;
    requests.delete(this._id);
    this._id = 0;
    this.readyState = 0;
    this.dispatchEvent(makeEvent('abort'));
  };
  XMLHttpRequest.prototype.getResponseHeader = function(name) {
    if (this.readyState < 2 || !this._mimeType) return null;
    return String(name).toLowerCase() === 'content-type' ? this._mimeType : null;
  };
  XMLHttpRequest.prototype.getAllResponseHeaders = function() {
    return this.readyState >= 2 && this._mimeType ? 'content-type: ' + this._mimeType + '\r\n' : '';
  };
  define(global, 'XMLHttpRequest', XMLHttpRequest);

  return {
    fireTimer: function(id) {
      var timer = timers.get(id);
      if (!timer) return;
      if (timer.repeat) hooks.setTimer(id, timer.delay);
      else timers.delete(id);
      if (typeof timer.callback === 'function') timer.callback.apply(global, timer.args);
      else (0, eval)(String(timer.callback));
    },
    fetchDone: function(id, failed, status, statusText, mimeType, body) {
      var request = requests.get(id);
      if (!request) return;
      requests.delete(id);
      request._id = 0;
      if (failed) {
        changeState(request, 4);
        request.dispatchEvent(makeEvent('error'));
        request.dispatchEvent(makeEvent('loadend'));
        return;
      }
      request.status = status;
      request.statusText = statusText;
      request._mimeType = mimeType;
      request.responseURL = request._url;
      changeState(request, 2);
      changeState(request, 3);
      request.responseText = body;
      if (request.responseType === 'json') {
        try { request.response = JSON.parse(body); } catch (e) { request.response = null; }
      } else {
        request.response = body;
      }
      changeState(request, 4);
      request.dispatchEvent(makeEvent('load'));
      request.dispatchEvent(makeEvent('loadend'));
    },
    contentLoaded: function() {
      document.readyState = 'interactive';
      document.dispatchEvent(makeEvent('readystatechange'));
      document.dispatchEvent(makeEvent('DOMContentLoaded'));
    },
    loaded: function() {
      document.readyState = 'complete';
      document.dispatchEvent(makeEvent('readystatechange'));
      global.dispatchEvent(makeEvent('load'));
    }
  };
}))JS";

}  // namespace cefengine
