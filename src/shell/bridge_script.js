// The page's end of the bridge, run at document start in the top frame of our own page. The
// shell fills in @HANDLER@ (its script message handler) and @TOKEN@ (the launch's token); the
// page's tests run this same file.
(() => {
  'use strict';
  if (window.__orluBridge || !window.webkit || !window.webkit.messageHandlers) return;
  const handler = window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  const token = '@TOKEN@';
  const listeners = new Map();
  let nextCall = 1;
  let nextHandler = 1;
  const errorText = (failure) =>
    typeof failure === 'string' ? failure : String((failure && failure.message) || failure);
  const bridge = {
    invoke(cmd, args) {
      let message;
      try {
        message = JSON.stringify({ token, id: nextCall++, cmd, args: args ?? {} });
      } catch (failure) {
        return Promise.reject('arguments are not JSON: ' + errorText(failure));
      }
      // Sent and answered as JSON text, parsed here.
      return handler.postMessage(message).then(
        (text) => {
          const reply = text ? JSON.parse(text) : null;
          return reply && reply.ok ? reply.value : Promise.reject(reply ? reply.error : 'no reply');
        },
        (failure) => Promise.reject(errorText(failure)));
    },
    registerHandler(event, fn) {
      const id = nextHandler++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, fn);
      return id;
    },
    unregisterHandler(event, id) {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      forEvent.delete(id);
      if (forEvent.size === 0) listeners.delete(event);
    },
    dispatchEvent(event, payload) {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      for (const [id, fn] of [...forEvent]) {
        try {
          fn({ event, id, payload });
        } catch (failure) {
          console.error('[bridge]', failure);
        }
      }
    },
  };
  Object.defineProperty(window, '__orluBridge', { value: Object.freeze(bridge) });
})();
