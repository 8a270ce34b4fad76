// The taker's page: its first screen (what the test is, name, code,
// language, Start, "Continue as NAME?") and what every screen shares. The
// test itself (the start, practice, items, gauges, end screen, and the
// requests to the server) is test.js, loaded only when a taker presses
// Start or goes on with a test, and a class link's look-up is class.js, so
// that opening the link moves no more than the first screen needs.
//
// The server runs the test; the page shows one item at a time, times each
// answer and sends every set of six answers once. What has been answered but
// not yet sent is kept in this tab's sessionStorage, so that a reload, a
// lost connection or a restarted server resumes at the same item; a copy in
// localStorage lets the same link offer "Continue as NAME?" in a new tab
// without ever dropping the next student into it.
import { announce, byId, showOnly } from '/lib/dom.js';
import { applyTexts, rememberLanguage, startingLanguage, t, useLanguage, useLanguages } from '/lib/i18n.js';

const STORE_KEY = 'qvox.test';

const startScreen = byId('start-screen');
const form = byId('start-form');
const identityField = byId('identity');
const codeField = byId('code');
const startButton = byId('start');
const startError = byId('start-error');
const live = byId('live');
const link = new URLSearchParams(location.search);

// What the link and the class say: {token, open, code, showScores}; a plain
// test when there is no class.
const join = { token: null, showScores: true, code: 'taker', open: true };
// A code the link sets; the taker's ID from a class link that takes it as
// the name.
let fixedCode = null;
let linkId = null;
const practiceWanted = link.get('practice') !== '0';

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
  if (test) test.labelGauges();
}

// A name inside a sentence keeps its own direction (a Latin name in an
// Arabic line, an Arabic name in an English one).
const isolated = (text) => `\u2068${text}\u2069`;

// ----- storage -------------------------------------------------------------

function readStored(storage) {
  try {
    const value = JSON.parse(storage.getItem(STORE_KEY));
    return value && typeof value.token === 'string' && value.token !== '' ? value : null;
  } catch {
    return null;
  }
}

// Keeps the test under way (null: forgets it) in this tab and for the link.
function keep(state) {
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
const noticeAction = byId('notice-action');
let noticeRun = null;

// A notice; what a request waiting to be sent again adds to it (its
// countdown, in the notice's second line) is test.js's.
function showNotice(key, params, { bad = false, action = null } = {}) {
  const wasHidden = notice.hidden;
  const before = noticeText.textContent;
  say(noticeText, key, params);
  byId('notice-wait').hidden = true;
  noticeRun = action ? action.run : null;
  if (action) say(noticeAction, action.key);
  noticeAction.hidden = !action;
  notice.classList.toggle('bad', bad);
  notice.hidden = false;
  // Said once when it appears or changes, never by the countdown.
  if (wasHidden || before !== noticeText.textContent) announce(live, noticeText.textContent);
}

function clearNotice() {
  notice.hidden = true;
  noticeRun = null;
}

noticeAction.addEventListener('click', () => {
  const run = noticeRun;
  noticeRun = null;
  if (run) run();
});

// ----- the test's code ---------------------------------------------------

// test.js once loaded, and its load under way.
let test = null;
let loading = null;
let loads = 0;

// A load that failed is tried again at another address: a browser may hold
// on to a module's failure for as long as the page lives.
function loadTest() {
  if (!loading) {
    loads += 1;
    loading = (loads === 1 ? import('./test.js') : import(`./test.js?try=${loads}`)).then((module) => {
      module.attach(shared);
      test = module;
    });
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

// ----- screens -------------------------------------------------------------

// forget: drop the stored test too (not at loading, when another tab's
// test may be offered).
function showStart(messageKey, forget = true) {
  if (forget) keep(null);
  showOnly(document.querySelectorAll('.screen'), startScreen);
  byId('panel').classList.remove('with-gauges');
  startButton.disabled = false;
  if (messageKey) showNotice(messageKey, {}, { bad: true });
  else clearNotice();
  if (join.open) (identityField.value === '' && linkId === null ? identityField : startButton).focus();
}

// What test.js is given of this page.
const shared = { clearNotice, isolated, join, keep, link, say, sayAll, sayPlain, showNotice, showStart, startFailed };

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

form.addEventListener('submit', async (event) => {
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
  try {
    await loadTest();
  } catch {
    // Said as a start the server refused would be; nothing was started.
    return startFailed('start.error.refused', { reason: t('notice.unavailable') }, null);
  }
  if (practiceWanted) test.practise(identity, code);
  else test.startTest(identity, code);
});

// Enter starts even when the focus is not in the form.
document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey || startScreen.hidden) return;
  if (event.key === 'Enter' && event.target === document.body) {
    event.preventDefault();
    form.requestSubmit();
  }
});

// ----- loading -------------------------------------------------------------

// The chooser in the page lists the languages, each in its own words.
const languageChoice = byId('language');
languageChoice.addEventListener('change', async () => {
  rememberLanguage(languageChoice.value);
  await useLanguage(languageChoice.value);
  resay();
});

// Whether the link's class is known: looked up, or not a class link, or no
// such class here (a plain test). False when the look-up or its code did not
// come: a test started then would not be the class's.
async function readClass() {
  const token = link.get('class');
  try {
    const found = token && (await (await import('./class.js')).readClass(token, link, say));
    if (found) {
      Object.assign(join, found.join);
      linkId = found.id;
    }
    return true;
  } catch {
    return false;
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

// Goes on with a stored test; its answers stay stored whatever fails.
async function resume(stored) {
  showOnly(document.querySelectorAll('.screen'), null);
  try {
    await loadTest();
  } catch {
    showNotice('notice.resume_failed', { reason: t('notice.unavailable') }, {
      bad: true, action: { key: 'notice.try_again', run: () => resume(stored) },
    });
    return;
  }
  clearNotice();
  test.resume(stored);
}

async function boot() {
  useLanguages(Object.fromEntries(Array.from(languageChoice.options, (option) => [option.value, option.text])));
  const code = await startingLanguage();
  await useLanguage(code);
  languageChoice.value = code;
  applyTexts();
  const classKnown = await readClass();
  const linkCodeGood = readLinkCode();
  byId('code-field').hidden = !codeAsked();

  const here = readStored(sessionStorage);
  if (here) {
    // A test under way carries its class already.
    resume(here);
  } else if (!classKnown) {
    // No test until the class is known (one started now would not be the
    // class's); the button too, which Enter presses with the form hidden.
    form.hidden = startButton.disabled = true;
    startScreen.hidden = false;
    showNotice('notice.failed', { reason: t('notice.unavailable') }, { bad: true, action: { key: 'notice.try_again', run: () => location.reload() } });
  } else {
    showStart(linkCodeGood ? null : 'start.error.link_code', false);
    const elsewhere = readStored(localStorage);
    if (elsewhere && elsewhere.link === location.search && join.open) offerResume(elsewhere);
  }
  document.documentElement.dataset.ready = 'true';
}

boot();
