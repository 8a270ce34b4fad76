// The test page. The server runs the test; this page shows one item at a
// time, times each answer and sends every set of six answers once. What has
// been answered but not yet sent lives in localStorage, so that a reload, a
// lost connection or a restarted server resumes at the same item.
import { HttpError, request, requestKey } from '/lib/api.js';

{
  const STORE_KEY = 'qvox.test';
  const SET_SIZE = 6;
  const ITEM_COUNT = 120;
  const BANDS = ['6k', '7k', '8k', '9k', '10k', 'err'];
  const GAUGE_MAX = 20;
  // A click with no pointer behind it (Space on a focused button, a screen
  // reader) answers; one that follows a press already counted within this
  // time does not.
  const CLICK_AFTER_PRESS_MS = 1000;
  const RETRY_FIRST_MS = 1000;
  const RETRY_LAST_MS = 16000;

  const el = (id) => document.getElementById(id);
  const screens = { start: el('start-screen'), test: el('test-screen'), end: el('end-screen') };
  const form = el('start-form');
  const identityField = el('identity');
  const codeField = el('code');
  const startButton = el('start');
  const startError = el('start-error');
  const notice = el('notice');
  const taker = el('taker');
  const progress = el('progress');
  const word = el('word');
  const yesButton = el('yes');
  const noButton = el('no');
  const gauges = Array.from(document.querySelectorAll('.gauge'));

  // {token, identity, code, set, words, answers, rt, gauges} while running;
  // {token, identity, code, finished: true, gauges, result} once finished.
  let state = null;
  // The frame time of the word on show; null until its first frame, so a
  // press that comes before the word is seen is not an answer.
  let shownAt = null;
  let itemSerial = 0;
  let sending = false;
  let lastPressStamp = -Infinity;

  // ----- storage -----------------------------------------------------------

  function loadStored() {
    try {
      const value = JSON.parse(localStorage.getItem(STORE_KEY));
      return value && typeof value.token === 'string' && value.token !== '' ? value : null;
    } catch {
      return null;
    }
  }

  function store() {
    try {
      if (state) localStorage.setItem(STORE_KEY, JSON.stringify(state));
      else localStorage.removeItem(STORE_KEY);
    } catch {
      // Without storage the test still runs; only a reload cannot resume it.
    }
  }

  // ----- notices -----------------------------------------------------------

  function showNotice(text, bad, action) {
    notice.replaceChildren(document.createTextNode(text));
    if (action) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = action.label;
      button.addEventListener('click', action.run, { once: true });
      notice.append(button);
    }
    notice.classList.toggle('bad', Boolean(bad));
    notice.hidden = false;
  }

  function clearNotice() {
    notice.hidden = true;
    notice.replaceChildren();
  }

  // ----- the server --------------------------------------------------------

  const WHY = {
    unavailable: 'The server is not available just now.',
    cut: 'The reply was cut off.',
    lost: 'The connection to the server is lost.',
  };

  // Every request the page makes may be sent again: set requests are
  // idempotent on the server, so a lost reply is simply asked for again.
  const api = (method, path, body, headers = {}) =>
    request(method, path, body, {
      headers,
      waiting: (why, ms, tryNow) =>
        showNotice(`${WHY[why]} Your answers are kept. Trying again in ${Math.round(ms / 1000)} s.`, false, {
          label: 'Try now',
          run: tryNow,
        }),
      settled: clearNotice,
    });

  const testPath = (token) => `/api/tests/${encodeURIComponent(token)}`;

  // ----- screens -----------------------------------------------------------

  function show(name) {
    for (const [key, screen] of Object.entries(screens)) screen.hidden = key !== name;
  }

  function showTaker() {
    if (!state) {
      taker.hidden = true;
      taker.textContent = '';
      return;
    }
    // textContent only: the identity is whatever the taker typed.
    taker.textContent = `${state.identity} \u00b7 code ${state.code}`;
    taker.hidden = false;
  }

  function applyGauges(values) {
    gauges.forEach((gauge, index) => {
      let value = Number(values && values[BANDS[index]]);
      value = Number.isFinite(value) ? Math.min(GAUGE_MAX, Math.max(0, Math.round(value))) : 0;
      for (const name of Array.from(gauge.classList)) if (/^v\d+$/.test(name)) gauge.classList.remove(name);
      if (value > 0) gauge.classList.add(`v${value}`);
      gauge.setAttribute('aria-valuenow', String(value));
    });
  }

  function setAnswersOpen(open) {
    yesButton.disabled = !open;
    noButton.disabled = !open;
  }

  function showStart(message) {
    state = null;
    store();
    showTaker();
    applyGauges(null);
    setAnswersOpen(false);
    show('start');
    startButton.disabled = false;
    if (message) showNotice(message, true);
    (identityField.value === '' ? identityField : startButton).focus();
  }

  function showItem() {
    const index = state.answers.length;
    word.textContent = state.words[index];
    progress.textContent = `Item ${(state.set - 1) * SET_SIZE + index + 1} of ${ITEM_COUNT}`;
    shownAt = null;
    const serial = ++itemSerial;
    setAnswersOpen(true);
    requestAnimationFrame((frameTime) => {
      if (serial === itemSerial) shownAt = frameTime;
    });
  }

  function showEnd() {
    const result = state.result;
    show('end');
    showTaker();
    applyGauges(state.gauges);
    el('raw').textContent = String(result.raw);
    el('adjusted').textContent = String(result.adjusted);
    const saved = el('saved');
    if (result.saved === true) {
      saved.textContent = 'Your result was saved.';
      saved.classList.remove('bad');
    } else {
      const reason = typeof result.reason === 'string' && result.reason !== '' ? ` (${result.reason})` : '';
      saved.textContent = `Your result was NOT saved${reason}. Please tell the person giving the test and note your scores.`;
      saved.classList.add('bad');
    }
    el('again').focus();
  }

  function enterTest() {
    show('test');
    showTaker();
    applyGauges(state.gauges);
    if (state.answers.length >= SET_SIZE) sendSet();
    else showItem();
  }

  // ----- the run -----------------------------------------------------------

  function finish(data) {
    state = {
      token: state.token,
      identity: state.identity,
      code: state.code,
      finished: true,
      gauges: data.gauges,
      result: { raw: data.raw, adjusted: data.adjusted, saved: data.saved, reason: data.reason },
    };
    store();
    showEnd();
  }

  // Takes where the server says the test stands. Answers kept here for the
  // set the server still waits for are kept; any others were already counted.
  function adopt(data) {
    const previous = state;
    if (data.finished) {
      state = { token: data.test, identity: data.identity, code: data.code, answers: '' };
      finish(data);
      return;
    }
    let answers = '';
    let rt = [];
    if (previous && previous.token === data.test && previous.set === data.set && typeof previous.answers === 'string') {
      answers = previous.answers.replace(/[^yn]/g, '').slice(0, SET_SIZE);
      rt = Array.isArray(previous.rt) ? previous.rt.slice(0, answers.length) : [];
      rt = rt.map((value) => (typeof value === 'number' && value >= 0 ? value : null));
      while (rt.length < answers.length) rt.push(null);
    }
    state = {
      token: data.test,
      identity: data.identity,
      code: data.code,
      set: data.set,
      words: data.words,
      gauges: data.gauges,
      answers,
      rt,
    };
    store();
    enterTest();
  }

  async function resync() {
    try {
      adopt(await api('GET', testPath(state.token)));
    } catch (error) {
      lost(error);
    }
  }

  function lost(error) {
    if (error.status === 404) {
      showStart('The server no longer knows this test. Please start again.');
    } else {
      showNotice(`${error.message}`, true, { label: 'Try again', run: resync });
    }
  }

  async function sendSet() {
    sending = true;
    setAnswersOpen(false);
    word.textContent = '';
    progress.textContent = `Sending answers ${(state.set - 1) * SET_SIZE + 1}\u2013${state.set * SET_SIZE}\u2026`;
    const body = { answers: state.answers, rt_ms: state.rt };
    try {
      const data = await api('POST', `${testPath(state.token)}/sets/${state.set}`, body);
      sending = false;
      applyGauges(data.gauges);
      if (data.raw !== undefined) {
        finish(data);
        return;
      }
      state.set = data.set;
      state.words = data.words;
      state.gauges = data.gauges;
      state.answers = '';
      state.rt = [];
      store();
      showItem();
    } catch (error) {
      sending = false;
      // 409: the server is elsewhere than this page thought (this set was
      // counted before the reply was lost, or another tab went on): ask it.
      if (error.status === 409) resync();
      else lost(error);
    }
  }

  function answer(yes, stamp) {
    if (sending || shownAt === null || !state || state.finished || screens.test.hidden) return;
    if (stamp < shownAt) return;
    const rt = Math.round((stamp - shownAt) * 1000) / 1000;
    shownAt = null;
    itemSerial += 1;
    lastPressStamp = stamp;
    state.answers += yes ? 'y' : 'n';
    state.rt.push(rt);
    store();
    if (state.answers.length >= SET_SIZE) sendSet();
    else showItem();
  }

  // ----- start -------------------------------------------------------------

  function readCode(text) {
    const trimmed = text.trim();
    return /^\d{1,4}$/.test(trimmed) ? Number(trimmed) : null;
  }

  function startFailed(message, field) {
    startError.textContent = message;
    startError.hidden = false;
    startButton.disabled = false;
    if (field) {
      field.setAttribute('aria-invalid', 'true');
      field.focus();
    }
  }

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    if (startButton.disabled) return;
    startError.hidden = true;
    identityField.removeAttribute('aria-invalid');
    codeField.removeAttribute('aria-invalid');
    const identity = identityField.value;
    const code = readCode(codeField.value);
    if (identity.trim() === '') return startFailed('Please type your name.', identityField);
    if (code === null) return startFailed('The code is a whole number from 0 to 9999.', codeField);
    startButton.disabled = true;
    try {
      // Starting is not idempotent by itself: the key makes a start whose
      // reply was lost, sent again, the same test.
      const data = await api('POST', '/api/tests', { identity, code }, { 'Idempotency-Key': requestKey() });
      state = { token: data.test, identity, code, set: data.set, words: data.words, gauges: null, answers: '', rt: [] };
      store();
      clearNotice();
      enterTest();
    } catch (error) {
      startFailed(error.message, null);
    }
  });

  el('again').addEventListener('click', () => {
    identityField.value = '';
    showStart();
  });

  // ----- answering: pointer, touch and keys --------------------------------

  for (const [button, yes] of [[yesButton, true], [noButton, false]]) {
    button.addEventListener('pointerdown', (event) => {
      if (!event.isPrimary || event.button !== 0) return;
      answer(yes, event.timeStamp);
    });
    button.addEventListener('click', (event) => {
      if (event.detail !== 0 || event.timeStamp - lastPressStamp < CLICK_AFTER_PRESS_MS) return;
      answer(yes, event.timeStamp);
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  const YES_KEYS = new Set(['y', 'Y', 'ArrowLeft']);
  const NO_KEYS = new Set(['n', 'N', 'ArrowRight']);

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (!screens.start.hidden) {
      // Enter starts even when the focus is not in the form.
      if (event.key === 'Enter' && !form.contains(event.target) && !notice.contains(event.target)) {
        event.preventDefault();
        form.requestSubmit();
      }
      return;
    }
    if (screens.test.hidden) return;
    let yes = null;
    if (YES_KEYS.has(event.key)) yes = true;
    else if (NO_KEYS.has(event.key)) yes = false;
    else if ((event.key === 'Enter' || event.key === ' ') && (event.target === yesButton || event.target === noButton))
      yes = event.target === yesButton;
    if (yes === null) return;
    event.preventDefault();
    if (event.repeat) return;
    answer(yes, event.timeStamp);
  });

  // ----- loading -----------------------------------------------------------

  function fixCodeFromLink() {
    const param = new URLSearchParams(location.search).get('code');
    if (param === null) return;
    const code = readCode(param);
    if (code === null) {
      showNotice(`The link's code "${param}" is not a number from 0 to 9999; please type the code.`, true);
      return;
    }
    codeField.value = String(code);
    codeField.readOnly = true;
    el('code-help').textContent = 'Your link sets this code.';
  }

  async function boot() {
    fixCodeFromLink();
    const stored = loadStored();
    if (!stored) {
      showStart();
      return;
    }
    state = stored;
    show('test');
    showTaker();
    setAnswersOpen(false);
    progress.textContent = 'Resuming your test\u2026';
    try {
      adopt(await api('GET', testPath(stored.token)));
    } catch (error) {
      // Only a test the server does not know is given up; any other refusal
      // keeps the stored answers for another try.
      if (error.status === 404) showStart('The server no longer knows your earlier test. Please start again.');
      else showNotice(`Your test could not be resumed: ${error.message}`, true, { label: 'Try again', run: resync });
    }
  }

  boot();
}
