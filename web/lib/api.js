// JSON over HTTP with the server, as both pages speak it. A request that
// meets a network fault, a gateway's 502/503/504 or a cut-off reply is sent
// again after a growing pause (the server's requests are idempotent); any
// other refusal is an HttpError with the server's own "error" text.

const RETRY_FIRST_MS = 1000;
const RETRY_LAST_MS = 16000;
// A reply that has not come by then is waited for no longer: the request is
// sent again (a fetch by itself would wait for ever on a connection that
// neither answers nor closes).
const REPLY_WAIT_MS = 20000;

export class HttpError extends Error {
  constructor(status, message, data) {
    super(message);
    this.status = status;
    this.data = data;
  }
}

// One try: the parsed reply of a 2xx, an HttpError for a refusal, or
// {retry: WHY} where WHY is 'unavailable', 'cut' or 'lost'.
async function tryOnce(method, path, body, headers = {}) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), REPLY_WAIT_MS);
  let response;
  let data;
  try {
    response = await fetch(path, {
      method,
      cache: 'no-store',
      credentials: 'same-origin',
      headers: body === undefined ? headers : { 'Content-Type': 'application/json', ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: abort.signal,
    });
    data = await response.json().catch(() => null);
  } catch {
    return { retry: abort.signal.aborted ? 'unavailable' : 'lost' };
  } finally {
    clearTimeout(timer);
  }
  if (response.status === 502 || response.status === 503 || response.status === 504) return { retry: 'unavailable' };
  if (response.ok) return data && typeof data === 'object' ? { data } : { retry: 'cut' };
  const text = data && typeof data.error === 'string' ? data.error : `HTTP ${response.status}`;
  throw new HttpError(response.status, text, data);
}

// Sends one request, once, without retrying: for look-ups a page can do
// without (a failed one is an HttpError with status 0).
export async function requestOnce(method, path, body) {
  const outcome = await tryOnce(method, path, body);
  if (outcome.data) return outcome.data;
  throw new HttpError(0, outcome.retry);
}

// A key for a request that is not idempotent by itself (starting a test):
// sent with every try of it, so that the server acts on it once. 128 random
// bits; getRandomValues works on plain HTTP too, unlike randomUUID.
export function requestKey() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Sends until it gets an answer. waiting(why, ms, tryNow) is called before
// each pause (call tryNow() to cut it short); settled() once it is over;
// headers go with every try.
export async function request(method, path, body, { waiting = () => {}, settled = () => {}, headers = {} } = {}) {
  let delay = RETRY_FIRST_MS;
  let paused = false;
  for (;;) {
    let outcome;
    try {
      outcome = await tryOnce(method, path, body, headers);
    } catch (error) {
      if (paused) settled();
      throw error;
    }
    if (outcome.data) {
      if (paused) settled();
      return outcome.data;
    }
    paused = true;
    await new Promise((resolve) => {
      let timer = null;
      const done = () => {
        clearTimeout(timer);
        window.removeEventListener('online', done);
        resolve();
      };
      timer = setTimeout(done, delay);
      window.addEventListener('online', done);
      waiting(outcome.retry, delay, done);
    });
    delay = Math.min(delay * 2, RETRY_LAST_MS);
  }
}
