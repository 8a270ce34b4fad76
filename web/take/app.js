// The taker's page. The server runs the test; this page shows one item at a
// time, times each answer and sends every set of six answers once. What has
// been answered but not yet sent is kept in this tab's sessionStorage, so
// that a reload, a lost connection or a restarted server resumes at the same
// item; a copy in localStorage lets the same link offer "Continue as NAME?"
// in a new tab without ever dropping the next student into it.
import { request, requestKey, requestOnce } from '/lib/api.js';
import { announce, byId, make, showOnly } from '/lib/dom.js';
import {
  applyTexts, availableLanguages, formatNumber, rememberLanguage, startingLanguage, t, useLanguage,
} from '/lib/i18n.js';

const STORE_KEY = 'qvox.test';
const SET_SIZE = 6;
const BANDS = ['6k', '7k', '8k', '9k', '10k', 'err'];
const GAUGE_MAX = 20;
// A click with no pointer behind it (a screen reader's) answers; one that
// follows a press already counted within this time does not.
const CLICK_AFTER_PRESS_MS = 1000;

const screens = { start: byId('start-screen'), test: byId('test-screen'), end: byId('end-screen') };
const form = byId('start-form');
const identityField = byId('identity');
const codeField = byId('code');
const startButton = byId('start');
const startError = byId('start-error');
const live = byId('live');
const progress = byId('progress');
const word = byId('word');
const yesButton = byId('yes');
const noButton = byId('no');
const answersBox = byId('answers');
const feedback = byId('feedback');
const nextButton = byId('next');
const gaugePanel = byId('gauges');
const gauges = Array.from(document.querySelectorAll('.gauge'));
const link = new URLSearchParams(location.search);

// What the link and the class say: {token, name, open, code, idFromLink,
// showScores, returnLink}; a plain test when there is no class.
let join = { token: null, showScores: true, code: 'taker', open: true };
let fixedCode = null; // a code the link sets
let linkId = null; // the taker's ID from a class link that takes it as the name
const practiceWanted = link.get('practice') !== '0';
let practiceItems = [];

// The test on show: {token, identity, code, set, words, answers, rt, gauges,
// link}, or null. A finished test is kept only in memory.
let state = null;
let finished = null; // {identity, code, result} on the end screen
let practice = null; // {index, identity, code} while practising
// The frame time of the word on show; null until its first frame, so a
// press that comes before the word is seen is not an answer.
let shownAt = null;
let itemSerial = 0;
let sending = false;
let lastPressStamp = -Infinity;

// Elements whose text comes from messages, so that a change of language
// can say them again: element -> a function giving its text.
const spoken = new Map();
function sayAll(element, text) {
  spoken.set(element, text);
  element.textContent = text();
}
const say = (element, key, params = {}) => sayAll(element, () => t(key, params));
function sayPlain(element, text) {
  spoken.delete(element);
  element.textContent = text;
}
function resay() {
  applyTexts();
  for (const [element, text] of spoken) element.textContent = text();
  labelGauges();
}

// ----- storage -------------------------------------------------------------

function readStored(storage) {
  try {
    const value = JSON.parse(storage.getItem(STORE_KEY));
    return value && typeof value.token === 'string' && value.token !== '' ? value : null;
  } catch {
    return null;
  }
}

function store() {
  for (const storage of [sessionStorage, localStorage]) {
    try {
      if (state) storage.setItem(STORE_KEY, JSON.stringify(state));
      else storage.removeItem(STORE_KEY);
    } catch {
      // Without storage the test still runs; only a reload cannot resume it.
    }
  }
}

// ----- notices -------------------------------------------------------------

const notice = byId('notice');
const noticeText = byId('notice-text');
const noticeWait = byId('notice-wait');
const noticeAction = byId('notice-action');
let noticeRun = null;
let countdown = null;

function showNotice(key, params, { bad = false, action = null, wait = 0 } = {}) {
  const wasHidden = notice.hidden;
  const before = noticeText.textContent;
  say(noticeText, key, params);
  clearInterval(countdown);
  if (wait > 0) {
    let left = Math.max(1, Math.round(wait / 1000));
    say(noticeWait, 'notice.kept', { seconds: left });
    countdown = setInterval(() => {
      left = Math.max(0, left - 1);
      say(noticeWait, 'notice.kept', { seconds: left });
    }, 1000);
  } else {
    sayPlain(noticeWait, '');
  }
  noticeWait.hidden = wait <= 0;
  noticeRun = action ? action.run : null;
  if (action) say(noticeAction, action.key);
  noticeAction.hidden = !action;
  notice.classList.toggle('bad', bad);
  notice.hidden = false;
  // Said once when it appears or changes, never by the countdown.
  if (wasHidden || before !== noticeText.textContent) announce(live, noticeText.textContent);
}

function clearNotice() {
  clearInterval(countdown);
  notice.hidden = true;
  noticeRun = null;
}

noticeAction.addEventListener('click', () => {
  const run = noticeRun;
  noticeRun = null;
  if (run) run();
});

// ----- the server ----------------------------------------------------------

// Every request may be sent again: set requests are idempotent on the
// server, so a lost reply is simply asked for again; a start carries a key
// that makes its retries the same test.
const api = (method, path, body, headers = {}) =>
  request(method, path, body, {
    headers,
    waiting: (why, ms, tryNow) =>
      showNotice(`notice.${why}`, {}, { wait: ms, action: { key: 'notice.try_now', run: tryNow } }),
    settled: clearNotice,
  });

const testPath = (token) => `/api/tests/${encodeURIComponent(token)}`;

// ----- screens -------------------------------------------------------------

function show(name) {
  showOnly(Object.values(screens), screens[name]);
  const gaugesShown = join.showScores && (name === 'end' ? finished !== null : name === 'test' && !practice);
  gaugePanel.hidden = !gaugesShown;
  byId('panel').classList.toggle('with-gauges', gaugesShown);
}

// A name inside a sentence keeps its own direction (a Latin name in an
// Arabic line, an Arabic name in an English one).
const isolated = (text) => `\u2068${text}\u2069`;

function showTaker(identity, code) {
  const taker = byId('taker');
  if (identity === null) {
    taker.hidden = true;
    sayPlain(taker, '');
    return;
  }
  // textContent only: the name is whatever the taker typed.
  if (code === null || code === undefined) sayPlain(taker, isolated(identity));
  else say(taker, 'taker.line', { name: isolated(identity), code: String(code) }); // a code, not an amount
  taker.hidden = false;
}

function labelGauges() {
  gauges.forEach((gauge, index) => {
    const band = BANDS[index] === 'err' ? t('gauges.madeup') : BANDS[index];
    gauge.setAttribute('aria-label', band);
    gauge.setAttribute('aria-valuetext', t('gauges.value', { band, count: Number(gauge.getAttribute('aria-valuenow')) }));
  });
}

function applyGauges(values) {
  gauges.forEach((gauge, index) => {
    let value = Number(values && values[BANDS[index]]);
    value = Number.isFinite(value) ? Math.min(GAUGE_MAX, Math.max(0, Math.round(value))) : 0;
    for (const name of Array.from(gauge.classList)) if (/^v\d+$/.test(name)) gauge.classList.remove(name);
    if (value > 0) gauge.classList.add(`v${value}`);
    gauge.setAttribute('aria-valuenow', String(value));
  });
  labelGauges();
}

function setAnswersOpen(open) {
  // Never disabled: a disabled button loses the keyboard focus.
  for (const button of [yesButton, noButton]) button.setAttribute('aria-disabled', String(!open));
}

function focusAnswers() {
  const active = document.activeElement;
  if (active !== yesButton && active !== noButton) yesButton.focus();
}

// forget: drop the stored test too (not at loading, when another tab's
// test may be offered).
function showStart(messageKey, forget = true) {
  state = null;
  finished = null;
  practice = null;
  if (forget) store();
  showTaker(null);
  applyGauges(null);
  setAnswersOpen(false);
  show('start');
  startButton.disabled = false;
  if (messageKey) showNotice(messageKey, {}, { bad: true });
  else clearNotice();
  if (join.open) (identityField.value === '' && linkId === null ? identityField : startButton).focus();
}

function showWord(text, progressKey, number) {
  sayPlain(word, text);
  say(progress, progressKey, { number });
  progress.dataset.number = String(number);
  shownAt = null;
  const serial = ++itemSerial;
  setAnswersOpen(true);
  announce(live, text);
  requestAnimationFrame((frameTime) => {
    if (serial === itemSerial) shownAt = frameTime;
  });
}

function showItem() {
  const index = state.answers.length;
  showWord(state.words[index], 'test.progress', (state.set - 1) * SET_SIZE + index + 1);
}

// ----- practice ------------------------------------------------------------

function showPracticeItem() {
  feedback.hidden = true;
  showWord(practiceItems[practice.index].word, 'practice.progress', practice.index + 1);
  yesButton.focus();
}

function startPractice(identity, code) {
  practice = { index: 0, identity, code };
  byId('practice-head').hidden = false;
  show('test');
  showTaker(identity, code);
  showPracticeItem();
  keepAnswersInView();
}

function practiceAnswer(yes) {
  const item = practiceItems[practice.index];
  // The answers stay where they are (closed), so that the click that follows
  // a touch lands on them and not on what would take their place.
  say(byId('feedback-text'), `practice.${item.kind}.${yes ? 'yes' : 'no'}`, { word: item.word });
  const last = practice.index === practiceItems.length - 1;
  byId('practice-ready').hidden = !last;
  say(nextButton, last ? 'practice.begin' : 'practice.next');
  feedback.hidden = false;
  // After the press's own focus change.
  setTimeout(() => nextButton.focus(), 0);
  announce(live, byId('feedback-text').textContent);
}

nextButton.addEventListener('click', () => {
  if (!practice) return;
  practice.index += 1;
  if (practice.index < practiceItems.length) {
    showPracticeItem();
    return;
  }
  const { identity, code } = practice;
  feedback.hidden = true;
  createTest(identity, code);
});

// ----- the run -------------------------------------------------------------

function showEnd() {
  const { result } = finished;
  practice = null;
  show('end');
  showTaker(finished.identity, finished.code);
  applyGauges(result.gauges);
  const sentence = byId('sentence');
  const keys = Array.isArray(result.sentence) ? result.sentence.filter((key) => typeof key === 'string') : [];
  const params = { raw: result.raw, adjusted: result.adjusted, made_up: Number(result.gauges && result.gauges.err) || 0 };
  if (!join.showScores) say(sentence, 'end.no_scores');
  else sayAll(sentence, () => keys.map((key) => t(key, params)).join(' '));
  sentence.dataset.keys = join.showScores ? keys.join(' ') : '';
  byId('scores').hidden = !join.showScores;
  byId('raw').textContent = formatNumber(result.raw);
  byId('adjusted').textContent = formatNumber(result.adjusted);
  const saved = byId('saved');
  say(saved, result.saved === true ? 'end.saved' : 'end.not_saved');
  saved.classList.toggle('bad', result.saved !== true);
  saved.dataset.saved = String(result.saved === true);
  const back = byId('return');
  const url = typeof result.returnUrl === 'string' ? result.returnUrl : '';
  back.hidden = !/^https?:\/\//i.test(url);
  if (!back.hidden) back.href = url;
  byId('end-heading').focus();
  announce(live, [byId('end-heading'), sentence, saved].map((element) => element.textContent).join(' '));
}

function finish(data) {
  finished = {
    identity: state.identity,
    code: state.code,
    result: {
      raw: data.raw, adjusted: data.adjusted, saved: data.saved, gauges: data.gauges,
      sentence: data.sentence, returnUrl: data.return_url,
    },
  };
  // Nothing of a finished test stays behind for the next student.
  state = null;
  store();
  identityField.value = '';
  showEnd();
}

function enterTest() {
  byId('practice-head').hidden = true;
  feedback.hidden = true;
  show('test');
  showTaker(state.identity, state.code);
  applyGauges(state.gauges);
  if (state.answers.length >= SET_SIZE) sendSet();
  else showItem();
  focusAnswers();
  keepAnswersInView();
}

// On a short view (phone held sideways, high zoom) the word and the answers
// are brought up together, once, rather than the header above them.
function keepAnswersInView() {
  if (answersBox.getBoundingClientRect().bottom > window.innerHeight) progress.scrollIntoView({ block: 'start' });
}

// Takes where the server says the test stands. Answers kept here for the
// set the server still waits for are kept; any others were already counted.
function adopt(data) {
  const previous = state;
  // The name as typed: the record's form has "?" for what Windows-1252 lacks.
  const identity = typeof data.identity_typed === 'string' ? data.identity_typed : data.identity;
  if (data.finished) {
    state = { token: data.test, identity, code: data.code };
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
    identity,
    code: data.code,
    set: data.set,
    words: data.words,
    gauges: data.gauges,
    answers,
    rt,
    link: location.search,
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
  if (error.status === 404) showStart('notice.forgotten');
  else showNotice('notice.failed', { reason: error.message }, { bad: true, action: { key: 'notice.try_again', run: resync } });
}

async function sendSet() {
  sending = true;
  setAnswersOpen(false);
  sayPlain(word, '');
  say(progress, 'test.sending');
  const body = { answers: state.answers, rt_ms: state.rt };
  try {
    const data = await api('POST', `${testPath(state.token)}/sets/${state.set}`, body);
    sending = false;
    applyGauges(data.gauges);
    if (data.raw !== undefined) {
      finish(data);
      return;
    }
    Object.assign(state, { set: data.set, words: data.words, gauges: data.gauges, answers: '', rt: [] });
    store();
    showItem();
    focusAnswers();
  } catch (error) {
    sending = false;
    // 409: the server is elsewhere than this page thought (this set was
    // counted before the reply was lost, or another tab went on): ask it.
    if (error.status === 409) resync();
    else lost(error);
  }
}

function answer(yes, stamp) {
  if (sending || shownAt === null || screens.test.hidden) return;
  if (stamp < shownAt) return;
  const rt = Math.round((stamp - shownAt) * 1000) / 1000;
  shownAt = null;
  itemSerial += 1;
  lastPressStamp = stamp;
  setAnswersOpen(false);
  if (practice) {
    practiceAnswer(yes);
    return;
  }
  if (!state) return;
  state.answers += yes ? 'y' : 'n';
  state.rt.push(rt);
  store();
  if (state.answers.length >= SET_SIZE) sendSet();
  else showItem();
}

// ----- start ---------------------------------------------------------------

// A code as typed, in any script's digits ("٤٧" is 47).
function readCode(text) {
  const western = String(text)
    .trim()
    .replace(/[\u0660-\u0669\u06f0-\u06f9\uff10-\uff19]/g, (digit) => {
      const c = digit.charCodeAt(0);
      return String(c - (c >= 0xff10 ? 0xff10 : c >= 0x06f0 ? 0x06f0 : 0x0660));
    });
  return /^\d{1,4}$/.test(western) ? Number(western) : null;
}

function startFailed(key, params, field) {
  say(startError, key, params);
  startError.hidden = false;
  startButton.disabled = false;
  if (field) {
    field.setAttribute('aria-invalid', 'true');
    field.focus();
  }
}

function codeAsked() {
  return join.code === 'taker' && fixedCode === null;
}

async function createTest(identity, code) {
  const body = { identity };
  if (code !== null) body.code = code;
  if (join.token) body.class = join.token;
  if (join.token && link.get('id') !== null) body.id = link.get('id');
  try {
    const data = await api('POST', '/api/tests', body, { 'Idempotency-Key': requestKey() });
    state = {
      token: data.test, identity, code: typeof data.code === 'number' ? data.code : code,
      set: data.set, words: data.words, gauges: null, answers: '', rt: [], link: location.search,
    };
    store();
    practice = null;
    clearNotice();
    enterTest();
  } catch (error) {
    practice = null;
    show('start');
    const reason = error.data && error.data.reason;
    if (reason === 'closed') startFailed('start.closed', {}, null);
    else if (reason === 'attempt_used') startFailed('start.error.attempt_used', {}, null);
    else startFailed('start.error.refused', { reason: error.message }, null);
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (startButton.disabled || !join.open) return;
  startError.hidden = true;
  identityField.removeAttribute('aria-invalid');
  codeField.removeAttribute('aria-invalid');
  const identity = linkId ?? identityField.value;
  let code = fixedCode;
  if (identity.trim() === '') return startFailed('start.error.name', {}, identityField);
  if (codeAsked()) {
    code = readCode(codeField.value);
    if (code === null) return startFailed('start.error.code', {}, codeField);
  }
  startButton.disabled = true;
  clearNotice();
  if (practiceWanted && practiceItems.length) startPractice(identity, code);
  else createTest(identity, code);
});

byId('again').addEventListener('click', () => {
  identityField.value = '';
  showStart();
});

// ----- answering: pointer, touch and keys ----------------------------------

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
  // A touch answers at its start; the mouse events and click a browser makes
  // up after it would land on whatever the answer brought up in its place
  // (the end screen's New test, say), so there are none.
  button.addEventListener('touchend', (event) => {
    if (event.cancelable) event.preventDefault();
  });
  // A closed answer button does not take the focus from where the page put it.
  button.addEventListener('mousedown', (event) => {
    if (button.getAttribute('aria-disabled') === 'true') event.preventDefault();
  });
}

const YES_KEYS = new Set(['y', 'Y', 'ArrowLeft']);
const NO_KEYS = new Set(['n', 'N', 'ArrowRight']);

document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.target instanceof HTMLSelectElement) return;
  if (!screens.start.hidden) {
    // Enter starts even when the focus is not in the form.
    if (event.key === 'Enter' && event.target === document.body) {
      event.preventDefault();
      form.requestSubmit();
    }
    return;
  }
  if (screens.test.hidden || !feedback.hidden) return;
  let yes = null;
  // The arrows follow the buttons as they stand: in a right-to-left page
  // Yes is on the right.
  const rtl = document.documentElement.dir === 'rtl';
  if (YES_KEYS.has(event.key)) yes = event.key.startsWith('Arrow') ? !rtl : true;
  else if (NO_KEYS.has(event.key)) yes = event.key.startsWith('Arrow') ? rtl : false;
  else if ((event.key === 'Enter' || event.key === ' ') && (event.target === yesButton || event.target === noButton))
    yes = event.target === yesButton;
  if (yes === null) return;
  event.preventDefault();
  if (event.repeat) return;
  answer(yes, event.timeStamp);
});

// ----- loading -------------------------------------------------------------

async function setUpLanguages(code) {
  const select = byId('language');
  const languages = await availableLanguages();
  select.replaceChildren(
    ...Object.entries(languages).map(([value, name]) => make('option', { value, lang: value, selected: value === code }, name)),
  );
  select.addEventListener('change', async () => {
    rememberLanguage(select.value);
    await useLanguage(select.value);
    resay();
  });
}

async function readClass() {
  const token = link.get('class');
  if (!token) return;
  let info;
  try {
    info = await requestOnce('GET', `/api/join/${encodeURIComponent(token)}`);
  } catch {
    return; // no such class here (or no classes at all): a plain test
  }
  join = {
    token,
    open: info.open !== false,
    code: ['class', 'random', 'taker'].includes(info.code) ? info.code : 'taker',
    showScores: info.show_scores !== false,
  };
  if (typeof info.name === 'string' && info.name !== '') {
    say(byId('class-line'), 'start.class', { name: info.name });
    byId('class-line').hidden = false;
  }
  if (!join.open) {
    byId('closed').hidden = false;
    form.hidden = true;
  }
  // A class that takes the taker's ID from the link records the test under
  // it: no name is asked for.
  const id = link.get('id');
  if (info.id_from_link && id !== null && id.trim() !== '') {
    linkId = id;
    say(byId('id-line'), 'start.id', { id });
    byId('id-line').hidden = false;
    byId('name-field').hidden = true;
  }
}

// Whether the link's code (if any) is usable.
function readLinkCode() {
  const param = link.get('code');
  if (param === null || join.token) return true;
  fixedCode = readCode(param);
  return fixedCode !== null;
}

function offerResume(stored) {
  const box = byId('resume');
  say(byId('resume-question'), 'resume.question', { name: isolated(stored.identity) });
  box.hidden = false;
  form.hidden = true;
  byId('resume-yes').onclick = () => {
    box.hidden = true;
    form.hidden = false;
    resume(stored);
  };
  byId('resume-no').onclick = () => {
    try {
      localStorage.removeItem(STORE_KEY);
    } catch {
      // nothing kept, nothing to forget
    }
    box.hidden = true;
    form.hidden = false;
    identityField.value = '';
    identityField.focus();
  };
  byId('resume-yes').focus();
}

async function resume(stored) {
  state = stored;
  show('test');
  showTaker(stored.identity, stored.code);
  setAnswersOpen(false);
  sayPlain(word, '');
  say(progress, 'test.resuming');
  try {
    adopt(await api('GET', testPath(stored.token)));
  } catch (error) {
    // Only a test the server does not know is given up; any other refusal
    // keeps the stored answers for another try.
    if (error.status === 404) showStart('notice.forgotten');
    else
      showNotice('notice.resume_failed', { reason: error.message }, {
        bad: true, action: { key: 'notice.try_again', run: resync },
      });
  }
}

async function boot() {
  const code = await startingLanguage();
  await useLanguage(code);
  await setUpLanguages(code);
  applyTexts();
  practiceItems = await fetch('practice.json').then((r) => r.json()).catch(() => []);
  await readClass();
  const linkCodeGood = readLinkCode();
  byId('code-field').hidden = !codeAsked();

  const here = readStored(sessionStorage);
  if (here) {
    resume(here);
  } else {
    showStart(linkCodeGood ? null : 'start.error.link_code', false);
    const elsewhere = readStored(localStorage);
    if (elsewhere && elsewhere.link === location.search && join.open) offerResume(elsewhere);
  }
  document.documentElement.dataset.ready = 'true';
}

boot();

