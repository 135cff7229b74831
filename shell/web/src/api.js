// The server's JSON interface and the session's event stream.

export class ApiError extends Error {
  constructor(status, message, details = {}) {
    super(message);
    this.status = status;
    this.details = details;
  }
}

// The browser keeps at most six connections to one server, and a request
// about a screen waits on the session's thread while a dialog is shown over
// it. Ordinary requests take at most this many at once, so that the event
// stream and the requests of the dialog itself (its screen, its answer)
// always find a connection.
const ORDINARY_REQUESTS = 3;

export class Connection {
  constructor() {
    this.session = null;
    this.events = null;
    // The screen a modal dialog shows now (a selector's list, a form); its
    // requests do not wait for a free place.
    this.modalScreen = null;
    this.running = 0;
    this.waiting = [];
  }

  exempt(path) {
    if (path.startsWith('/api/dialog/')) return true;
    if (this.modalScreen === null) return false;
    const own = `/api/screens/${this.modalScreen}`;
    return path === own || path.startsWith(`${own}/`) || path.startsWith(`${own}?`);
  }

  async place() {
    if (this.running < ORDINARY_REQUESTS) {
      this.running++;
      return;
    }
    await new Promise((resolve) => this.waiting.push(resolve));
  }

  leave() {
    const next = this.waiting.shift();
    if (next) next(); // the place passes on
    else this.running--;
  }

  // Starts this tab's own session; `user` and `password` only when the server asks for a login.
  async start(user, password) {
    const body = password === undefined ? {} : { user, password };
    const reply = await this.request('POST', '/api/session', body, false);
    this.session = reply.session;
    return reply;
  }

  async request(method, path, body, withSession = true, type = 'application/json') {
    const ordinary = !this.exempt(path);
    if (ordinary) await this.place();
    try {
      return await this.send(method, path, body, withSession, type);
    } finally {
      if (ordinary) this.leave();
    }
  }

  async send(method, path, body, withSession, type = 'application/json') {
    const headers = { 'Content-Type': type };
    if (withSession && this.session) headers['X-Pelta-Session'] = this.session;
    const response = await fetch(path, {
      method,
      headers,
      body: body === undefined ? undefined : type === 'application/json' ? JSON.stringify(body) : body,
      credentials: 'same-origin',
    });
    let data = null;
    try {
      data = await response.json();
    } catch {
      data = null;
    }
    if (!response.ok) {
      const error = data && data.error ? data.error : {};
      // The server's text is Bulgarian; a bare status is told in Bulgarian too.
      throw new ApiError(response.status, error.message || `Сървърът отказа заявката (${response.status}).`, error);
    }
    return data;
  }

  get(path) {
    return this.request('GET', path);
  }
  post(path, body = {}) {
    return this.request('POST', path, body);
  }
  // A file from the person's computer, sent as its bytes.
  upload(path, file) {
    return this.request('POST', path, file, true, 'application/octet-stream');
  }
  del(path) {
    return this.request('DELETE', path);
  }

  // Server-sent events of the session: handlers by event type.
  listen(handlers) {
    this.events = new EventSource(`/api/events?session=${encodeURIComponent(this.session)}`);
    for (const [type, handler] of Object.entries(handlers)) {
      if (type === 'error') this.events.onerror = handler;
      else this.events.addEventListener(type, (e) => handler(JSON.parse(e.data)));
    }
  }

  // A closing tab ends its session at once instead of waiting for the idle time.
  closeOnExit() {
    window.addEventListener('pagehide', () => {
      if (!this.session) return;
      navigator.sendBeacon(`/api/session/close?session=${encodeURIComponent(this.session)}`, '');
    });
  }
}
