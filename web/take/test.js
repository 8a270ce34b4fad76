// The test on the taker's page: the start, practice, the items, the gauges
// and the end screen. app.js loads it when a taker presses Start or goes on
// with a test, and hands it (attach) what the two share: the notices, the
// texts said on screen, the start screen, what the link and the class say.
import { request, requestKey } from '/lib/api.js';
import { announce, byId, make, makeIn, showOnly } from '/lib/dom.js';
import { applyTexts, formatNumber, t } from '/lib/i18n.js';

const SET_SIZE = 6;
const BANDS = ['6k', '7k', '8k', '9k', '10k', 'err'];
const GAUGE_MAX = 20;
// A click with no pointer behind it (a screen reader's) answers; one that
// follows a press already counted within this time does not.
const CLICK_AFTER_PRESS_MS = 1000;
// Three words to practise on, one of each kind the feedback speaks of.
const PRACTICE = [
  { word: 'house', kind: 'common' },
  { word: 'glimber', kind: 'madeup' },
  { word: 'durable', kind: 'hard' },
];
const SVG = 'http://www.w3.org/2000/svg';

// The screens' own styles, there before any of them is shown; a style
// sheet that cannot be loaded fails the load like this module's own.
await new Promise((resolve, reject) => {
  const sheet = make('link', { rel: 'stylesheet', href: new URL('test.css', import.meta.url) });
  sheet.addEventListener('load', resolve);
  sheet.addEventListener('error', () => {
    sheet.remove();
    reject(new Error('test.css'));
  });
  document.head.append(sheet);
});

// ----- the screens ---------------------------------------------------------

function face(mouth) {
  const circle = (attributes) => makeIn(SVG, 'circle', attributes);
  return makeIn(SVG, 'svg', { class: 'face', viewBox: '0 0 64 64', 'aria-hidden': 'true', focusable: 'false' },
    circle({ cx: 32, cy: 32, r: 28 }), circle({ class: 'eye', cx: 22, cy: 25, r: 4 }),
    circle({ class: 'eye', cx: 42, cy: 25, r: 4 }), makeIn(SVG, 'path', { class: 'mouth', d: mouth }));
}

const answerButton = (id, mouth, text, key) =>
  make('button', { id, type: 'button', class: `answer ${id}` },
    face(mouth), make('span', { class: 'answer-label', 'data-t': text }), make('kbd', { 'aria-hidden': 'true' }, key));

const texted = (tag, text, attributes = {}) => make(tag, { ...attributes, 'data-t': text });

const testScreen = make('section', { id: 'test-screen', class: 'screen', 'aria-labelledby': 'progress', hidden: true },
  make('div', { id: 'practice-head', class: 'practice-head', hidden: true },
    texted('h2', 'practice.heading'), texted('p', 'practice.note')),
  make('p', { id: 'progress', class: 'progress' }),
  make('div', { class: 'word-box' }, make('p', { id: 'word', class: 'word', lang: 'en', dir: 'ltr' })),
  make('div', { id: 'answers', class: 'answers' },
    answerButton('yes', 'M18 38 Q32 52 46 38', 'test.yes', 'Y'), answerButton('no', 'M18 47 Q32 33 46 47', 'test.no', 'N')),
  make('div', { id: 'feedback', class: 'feedback', hidden: true },
    make('p', { id: 'feedback-text' }),
    texted('p', 'practice.ready', { id: 'practice-ready', hidden: true }),
    make('p', { class: 'actions' }, make('button', { id: 'next', type: 'button', class: 'start primary' }))),
  texted('p', 'test.keys', { class: 'keys help' }));

const endScreen = make('section', { id: 'end-screen', class: 'screen', 'aria-labelledby': 'end-heading', hidden: true },
  texted('h2', 'end.heading', { id: 'end-heading', tabindex: '-1' }),
  make('p', { id: 'sentence', class: 'sentence' }),
  make('p', { id: 'saved', class: 'saved' }),
  make('details', { id: 'scores', class: 'scores-box' },
    texted('summary', 'end.scores'),
    make('dl', { class: 'scores' },
      make('div', {}, texted('dt', 'end.raw'), make('dd', { id: 'raw' })),
      make('div', {}, texted('dt', 'end.adjusted'), make('dd', { id: 'adjusted' })))),
  make('p', { class: 'actions' },
    texted('a', 'end.return', { id: 'return', class: 'start primary', hidden: true }),
    texted('button', 'end.again', { id: 'again', type: 'button', class: 'start' })));

const gauges = BANDS.map((band) =>
  make('div', {
    class: band === 'err' ? 'gauge err' : 'gauge', role: 'meter', 'aria-valuemin': 0, 'aria-valuemax': GAUGE_MAX,
    'aria-valuenow': 0, 'data-band': band,
  }, make('span', { class: 'fill' })));

const gaugePanel = make('aside', { id: 'gauges', class: 'gauges', 'aria-labelledby': 'gauges-title', hidden: true },
  texted('h2', 'gauges.title', { id: 'gauges-title', class: 'gauges-title' }),
  make('div', { class: 'bars' }, ...gauges,
    ...BANDS.map((band) => band === 'err'
      ? texted('span', 'gauges.madeup', { class: 'bar-label', 'aria-hidden': 'true' })
      : make('span', { class: 'bar-label', 'aria-hidden': 'true' }, band))),
  texted('p', 'gauges.explain', { class: 'gauges-explain help' }));

for (const part of [testScreen, endScreen, gaugePanel]) applyTexts(part);
byId('panel').append(testScreen, endScreen, gaugePanel);

const progress = byId('progress');
const word = byId('word');
const yesButton = byId('yes');
const noButton = byId('no');
const answersBox = byId('answers');
const feedback = byId('feedback');
const nextButton = byId('next');
const live = byId('live');
const identityField = byId('identity');

// What app.js shares (see there).
let page = null;
export function attach(shared) {
  page = shared;
}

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

// Every request may be sent again: set requests are idempotent on the
// server, so a lost reply is simply asked for again; a start carries a key
// that makes its retries the same test. While a request waits to be sent
// again, the notice says why, counts down the seconds to the next try and
// offers to try now.
let countdown = null;
const api = (method, path, body, headers = {}) =>
  request(method, path, body, {
    headers,
    waiting: (why, ms, tryNow) => {
      page.showNotice(`notice.${why}`, {}, { action: { key: 'notice.try_now', run: tryNow } });
      const wait = byId('notice-wait');
      let left = Math.max(1, Math.round(ms / 1000));
      page.say(wait, 'notice.kept', { seconds: left });
      wait.hidden = false;
      clearInterval(countdown);
      countdown = setInterval(() => {
        left = Math.max(0, left - 1);
        page.say(wait, 'notice.kept', { seconds: left });
      }, 1000);
    },
    settled: () => {
      clearInterval(countdown);
      page.clearNotice();
    },
  });

const testPath = (token) => `/api/tests/${encodeURIComponent(token)}`;

// ----- screens -------------------------------------------------------------

const startScreen = byId('start-screen');
const screens = [startScreen, testScreen, endScreen];

function show(screen) {
  showOnly(screens, screen);
  const gaugesShown = page.join.showScores && (screen === endScreen ? finished !== null : screen === testScreen && !practice);
  gaugePanel.hidden = !gaugesShown;
  byId('panel').classList.toggle('with-gauges', gaugesShown);
}

function showTaker(identity, code) {
  const taker = byId('taker');
  if (identity === null) {
    taker.hidden = true;
    page.sayPlain(taker, '');
    return;
  }
  // textContent only: the name is whatever the taker typed.
  if (code === null || code === undefined) page.sayPlain(taker, page.isolated(identity));
  else page.say(taker, 'taker.line', { name: page.isolated(identity), code: String(code) }); // a code, not an amount
  taker.hidden = false;
}

export function labelGauges() {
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

// Back to the start screen, the test on show dropped.
function showStart(messageKey) {
  state = null;
  finished = null;
  practice = null;
  applyGauges(null);
  setAnswersOpen(false);
  showTaker(null);
  gaugePanel.hidden = true;
  page.showStart(messageKey);
}

function showWord(text, progressKey, number) {
  page.sayPlain(word, text);
  page.say(progress, progressKey, { number });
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
  showWord(PRACTICE[practice.index].word, 'practice.progress', practice.index + 1);
  yesButton.focus();
}

export function practise(identity, code) {
  practice = { index: 0, identity, code };
  byId('practice-head').hidden = false;
  show(testScreen);
  showTaker(identity, code);
  showPracticeItem();
  keepAnswersInView();
}

function practiceAnswer(yes) {
  const item = PRACTICE[practice.index];
  // The answers stay where they are (closed), so that the click that follows
  // a touch lands on them and not on what would take their place.
  page.say(byId('feedback-text'), `practice.${item.kind}.${yes ? 'yes' : 'no'}`, { word: item.word });
  const last = practice.index === PRACTICE.length - 1;
  byId('practice-ready').hidden = !last;
  page.say(nextButton, last ? 'practice.begin' : 'practice.next');
  feedback.hidden = false;
  // After the press's own focus change.
  setTimeout(() => nextButton.focus(), 0);
  announce(live, byId('feedback-text').textContent);
}

nextButton.addEventListener('click', () => {
  if (!practice) return;
  practice.index += 1;
  if (practice.index < PRACTICE.length) {
    showPracticeItem();
    return;
  }
  const { identity, code } = practice;
  feedback.hidden = true;
  startTest(identity, code);
});

// ----- the run -------------------------------------------------------------

function showEnd() {
  const { result } = finished;
  practice = null;
  show(endScreen);
  showTaker(finished.identity, finished.code);
  applyGauges(result.gauges);
  const sentence = byId('sentence');
  const keys = Array.isArray(result.sentence) ? result.sentence.filter((key) => typeof key === 'string') : [];
  const params = { raw: result.raw, adjusted: result.adjusted, made_up: Number(result.gauges && result.gauges.err) || 0 };
  const { showScores } = page.join;
  if (!showScores) page.say(sentence, 'end.no_scores');
  else page.sayAll(sentence, () => keys.map((key) => t(key, params)).join(' '));
  sentence.dataset.keys = showScores ? keys.join(' ') : '';
  byId('scores').hidden = !showScores;
  byId('raw').textContent = formatNumber(result.raw);
  byId('adjusted').textContent = formatNumber(result.adjusted);
  const saved = byId('saved');
  page.say(saved, result.saved === true ? 'end.saved' : 'end.not_saved');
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
  page.keep(null);
  identityField.value = '';
  showEnd();
}

function enterTest() {
  byId('practice-head').hidden = true;
  feedback.hidden = true;
  show(testScreen);
  showTaker(state.identity, state.code);
  applyGauges(state.gauges);
  if (state.answers.length >= SET_SIZE) sendSet();
  else showItem();
  focusAnswers();
  keepAnswersInView();
}

// Starts a test on the server and shows its first item; a refusal is said
// on the start screen.
export async function startTest(identity, code) {
  const body = { identity };
  if (code !== null) body.code = code;
  const { join, link } = page;
  if (join.token) body.class = join.token;
  if (join.token && link.get('id') !== null) body.id = link.get('id');
  try {
    const data = await api('POST', '/api/tests', body, { 'Idempotency-Key': requestKey() });
    state = {
      token: data.test, identity, code: typeof data.code === 'number' ? data.code : code,
      set: data.set, words: data.words, gauges: null, answers: '', rt: [], link: location.search,
    };
    page.keep(state);
    practice = null;
    page.clearNotice();
    enterTest();
  } catch (error) {
    practice = null;
    show(startScreen);
    const reason = error.data && error.data.reason;
    if (reason === 'closed') page.startFailed('start.closed', {}, null);
    else if (reason === 'attempt_used') page.startFailed('start.error.attempt_used', {}, null);
    else page.startFailed('start.error.refused', { reason: error.message }, null);
  }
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
  page.keep(state);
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
  else page.showNotice('notice.failed', { reason: error.message }, { bad: true, action: { key: 'notice.try_again', run: resync } });
}

async function sendSet() {
  sending = true;
  setAnswersOpen(false);
  page.sayPlain(word, '');
  page.say(progress, 'test.sending');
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
    page.keep(state);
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
  if (sending || shownAt === null || testScreen.hidden) return;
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
  page.keep(state);
  if (state.answers.length >= SET_SIZE) sendSet();
  else showItem();
}

// A stored test, from where the server says it stands.
export async function resume(stored) {
  state = stored;
  show(testScreen);
  showTaker(stored.identity, stored.code);
  setAnswersOpen(false);
  page.sayPlain(word, '');
  page.say(progress, 'test.resuming');
  try {
    adopt(await api('GET', testPath(stored.token)));
  } catch (error) {
    // Only a test the server does not know is given up; any other refusal
    // keeps the stored answers for another try.
    if (error.status === 404) showStart('notice.forgotten');
    else
      page.showNotice('notice.resume_failed', { reason: error.message }, {
        bad: true, action: { key: 'notice.try_again', run: resync },
      });
  }
}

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
  if (testScreen.hidden || !feedback.hidden) return;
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
