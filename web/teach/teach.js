// The teachers' pages: sign in, the class list, a new class, one class's
// link and settings. Everything goes through the JSON API (docs/api.md);
// the session is an HttpOnly cookie the page never sees, so "signed in" is
// whatever GET /api/session says.

import { requestOnce, HttpError } from '/lib/api.js';
import { byId, make, showOnly, announce } from '/lib/dom.js';
import { applyTexts, t, useLanguage, useMessageFolder, startingLanguage } from '/lib/i18n.js';
import { clearGlance, drawGlance } from './glance.js';

const screens = ['sign-in-screen', 'classes-screen', 'new-screen', 'class-screen'].map(byId);
let user = null;
let shownClass = null;

function say(text) {
  announce(byId('notice'), text);
  byId('notice').hidden = false;
}

function quiet() {
  byId('notice').hidden = true;
}

function showError(element, text) {
  element.textContent = text;
  element.hidden = !text;
}

function whenOffline(error) {
  return error instanceof HttpError && error.status === 0 ? t('error_offline') : null;
}

// Runs an API call; a 401 means the session is over: back to sign-in.
async function api(method, path, body) {
  try {
    return await requestOnce(method, path, body);
  } catch (error) {
    if (error instanceof HttpError && error.status === 401 && user) {
      user = null;
      showSignIn(t('session_ended'));
    }
    throw error;
  }
}

function showSignIn(message) {
  byId('who').hidden = true;
  showOnly(screens, byId('sign-in-screen'));
  if (message) say(message);
  else quiet();
  document.title = t('title');
  byId('user').focus();
}

function signedIn(name) {
  user = name;
  byId('who-name').textContent = t('signed_in_as', { user: name });
  byId('who').hidden = false;
  route();
}

async function signIn(event) {
  event.preventDefault();
  const error = byId('sign-in-error');
  const name = byId('user').value.trim();
  const password = byId('password').value;
  if (!name || !password) {
    showError(error, t('sign_in_wrong'));
    return;
  }
  byId('sign-in').disabled = true;
  showError(error, '');
  try {
    const answer = await requestOnce('POST', '/api/session', { user: name, password });
    byId('password').value = '';
    quiet();
    signedIn(answer.user);
  } catch (failure) {
    if (failure instanceof HttpError && failure.status === 429) {
      showError(error, t('sign_in_wait', { minutes: 15 }));
    } else if (failure instanceof HttpError && failure.status === 401) {
      showError(error, t('sign_in_wrong'));
    } else {
      showError(error, whenOffline(failure) || t('error_server', { reason: failure.message }));
    }
    byId('password').select();
  } finally {
    byId('sign-in').disabled = false;
  }
}

async function signOut() {
  try {
    await fetch('/api/session', { method: 'DELETE', credentials: 'same-origin', cache: 'no-store' });
  } catch {
    // Signed out or not, the page forgets the teacher.
  }
  user = null;
  stopPolling();
  shownClass = null;
  location.hash = '';
  showSignIn(t('signed_out'));
}

function dateText(utc) {
  const date = new Date(utc);
  return Number.isNaN(date.getTime()) ? utc : date.toLocaleDateString(undefined, { dateStyle: 'medium' });
}

function codeText(record) {
  if (record.code === 'class') return t('code_class_value', { code: String(record.class_code) });
  return t(record.code === 'random' ? 'code_random_value' : 'code_taker_value');
}

function stateBadge(open) {
  return make('span', { class: open ? 'badge open' : 'badge closed' }, t(open ? 'open' : 'closed'));
}

async function showClasses() {
  showOnly(screens, byId('classes-screen'));
  document.title = `${t('classes_heading')} – ${t('title')}`;
  let list;
  try {
    list = (await api('GET', '/api/classes')).classes;
  } catch (error) {
    say(whenOffline(error) || t('error_server', { reason: error.message }));
    return;
  }
  const rows = byId('class-rows');
  rows.replaceChildren(
    ...list.map((record) =>
      make(
        'tr',
        {},
        make('th', { scope: 'row' }, make('a', { href: `#class/${record.class}` }, record.name)),
        make('td', {}, stateBadge(record.open)),
        make('td', {}, codeText(record)),
        make('td', {}, t(record.attempts === 'one' ? 'attempts_one_value' : 'attempts_any_value')),
        make('td', {}, dateText(record.created)),
      ),
    ),
  );
  byId('class-table').hidden = list.length === 0;
  byId('no-classes').hidden = list.length !== 0;
}

function showNew() {
  showOnly(screens, byId('new-screen'));
  document.title = `${t('new_class_heading')} – ${t('title')}`;
  byId('new-form').reset();
  showError(byId('new-error'), '');
  updateCodeField();
  byId('class-name').focus();
}

function updateCodeField() {
  byId('class-code-field').hidden = !byId('code-class').checked;
}

async function createClass(event) {
  event.preventDefault();
  const error = byId('new-error');
  const form = byId('new-form');
  const name = byId('class-name').value.trim();
  const code = form.elements.code.value;
  const body = {
    name,
    code,
    attempts: form.elements.attempts.value,
    show_scores: byId('show-scores').checked,
    id_from_link: byId('id-from-link').checked,
    return_link: byId('return-link').value.trim(),
  };
  if (!name) return showError(error, t('error_name'));
  if (code === 'class') {
    const typed = byId('class-code').value.trim();
    if (typed !== '') {
      if (!/^\d{1,4}$/.test(typed)) return showError(error, t('error_code'));
      body.class_code = Number(typed);
    }
  }
  if (body.return_link && !/^https?:\/\/\S+$/i.test(body.return_link)) return showError(error, t('error_return'));
  byId('create-class').disabled = true;
  try {
    const record = await api('POST', '/api/classes', body);
    location.hash = `#class/${record.class}`;
  } catch (failure) {
    if (failure instanceof HttpError && failure.status === 409) showError(error, t('error_exists'));
    else showError(error, whenOffline(failure) || t('error_server', { reason: failure.message }));
  } finally {
    byId('create-class').disabled = false;
  }
}

// The live table: every test of the class by its id, refreshed every two
// seconds with only what changed since the last look.
const COLUMNS = [
  ['identity', 'column_identity'],
  ['code', 'column_code'],
  ['started', 'column_started'],
  ['progress', 'column_progress'],
  ['raw', 'column_raw'],
  ['adjusted', 'column_adjusted'],
  ['flags', 'column_flags'],
  ['attempt', 'column_attempt'],
];
const POLL_MS = 2000;
let takers = new Map();
let cursor = 0;
let pollTimer = null;
let sortKey = 'started';
let sortUp = true;

function stopPolling() {
  clearTimeout(pollTimer);
  pollTimer = null;
}

function timeText(utc) {
  const date = new Date(utc);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

// The name as the taker typed it; `identity` is the results file's form of it,
// which loses every letter Windows-1252 lacks.
function shownName(entry) {
  return entry.identity_typed || entry.identity;
}

function sortValue(entry, key) {
  if (key === 'identity') return shownName(entry).toLocaleLowerCase();
  if (key === 'progress') return entry.finished ? 100 : entry.set;
  if (key === 'flags') return (entry.flags || []).length;
  if (key === 'raw' || key === 'adjusted') return entry[key] ?? -1;
  return entry[key];
}

function flagText(entry) {
  return (entry.flags || []).map((flag) => t(`flag_${flag}`)).join('; ');
}

function progressText(entry) {
  if (!entry.finished) return t('progress_set', { set: entry.set });
  return t('progress_finished', { time: timeText(entry.finished) }) + (entry.saved ? '' : ` ${t('not_saved')}`);
}

function drawHead() {
  byId('takers-head').replaceChildren(
    ...COLUMNS.map(([key, label]) => {
      const sorted = key === sortKey;
      const button = make('button', { type: 'button', class: 'sort' }, t(label));
      button.addEventListener('click', () => {
        sortUp = sorted ? !sortUp : true;
        sortKey = key;
        drawHead();
        drawTakers();
      });
      return make('th', { scope: 'col', 'aria-sort': sorted ? (sortUp ? 'ascending' : 'descending') : null }, button);
    }),
  );
}

function drawTakers() {
  const filter = byId('takers-filter').value.trim().toLocaleLowerCase();
  const all = [...takers.values()];
  const shown = all.filter((entry) => !filter || shownName(entry).toLocaleLowerCase().includes(filter));
  shown.sort((a, b) => {
    const x = sortValue(a, sortKey);
    const y = sortValue(b, sortKey);
    const order = x < y ? -1 : x > y ? 1 : a.started < b.started ? -1 : 1;
    return sortUp ? order : -order;
  });
  byId('takers-rows').replaceChildren(
    ...shown.map((entry) =>
      make(
        'tr',
        { 'data-id': entry.id, class: entry.finished ? 'done' : 'busy' },
        make('th', { scope: 'row' }, shownName(entry)),
        make('td', {}, String(entry.code)),
        make('td', {}, timeText(entry.started)),
        make('td', {}, progressText(entry)),
        make('td', { class: 'number' }, entry.finished ? String(entry.raw) : ''),
        make('td', { class: 'number' }, entry.finished ? String(entry.adjusted) : ''),
        make('td', {}, flagText(entry)),
        make('td', { class: 'number' }, String(entry.attempt)),
      ),
    ),
  );
  byId('takers-table').hidden = all.length === 0;
  byId('no-takers').hidden = all.length !== 0;
  const finished = all.filter((entry) => entry.finished).length;
  byId('takers-count').textContent = all.length ? t('takers_count', { started: all.length, finished }) : '';
}

async function poll(id) {
  try {
    const answer = await requestOnce('GET', `/api/classes/${id}/takers?since=${cursor}`);
    if (!shownClass || shownClass.class !== id) return;
    cursor = answer.cursor;
    const finishedBefore = countFinished();
    for (const entry of answer.takers) takers.set(entry.id, entry);
    if (answer.takers.length || takers.size === 0) drawTakers();
    if (countFinished() !== finishedBefore || !glanceShown) {
      showGlance(id);
      reportLinks(id);
    }
  } catch (error) {
    if (error instanceof HttpError && error.status === 401) {
      user = null;
      showSignIn(t('session_ended'));
      return;
    }
    // A look that failed is simply tried again.
  }
  if (shownClass && shownClass.class === id) pollTimer = setTimeout(() => poll(id), POLL_MS);
}

function countFinished() {
  let finished = 0;
  for (const entry of takers.values()) if (entry.finished) finished += 1;
  return finished;
}

// The reports' figures follow the "Leave out flagged takers" switch, as the
// glance does; they are offered once there is a finished test to report on.
function reportLinks(id) {
  const none = countFinished() === 0;
  for (const item of document.querySelectorAll('.report-link')) item.hidden = none;
  byId('reports-later').hidden = !none;
  const leaveOut = byId('leave-out-flagged').checked ? '?leave_out_flagged=1' : '';
  byId('download-class-report').href = `/api/classes/${id}/files/class-report.pdf${leaveOut}`;
  byId('download-taker-reports').href = `/api/classes/${id}/files/taker-reports.pdf${leaveOut}`;
}

// The class at a glance, as q_vox_results --summary --json gives it; again
// when a test finishes or the switch changes.
let glanceShown = false;
async function showGlance(id) {
  glanceShown = true;
  const leaveOut = byId('leave-out-flagged').checked ? '?leave_out_flagged=1' : '';
  try {
    const data = await requestOnce('GET', `/api/classes/${id}/glance${leaveOut}`);
    if (shownClass && shownClass.class === id) drawGlance(data);
  } catch {
    glanceShown = false;  // tried again at the next look
  }
}

function startTakers(id) {
  glanceShown = false;
  clearGlance();
  stopPolling();
  takers = new Map();
  cursor = 0;
  drawHead();
  drawTakers();
  poll(id);
}

function fillClass(record) {
  const first = !shownClass || shownClass.class !== record.class;
  shownClass = record;
  byId('class-heading').textContent = record.name;
  const badge = byId('class-state');
  badge.className = record.open ? 'badge open' : 'badge closed';
  badge.textContent = t(record.open ? 'open' : 'closed');
  byId('class-link').value = record.link;
  byId('state-text').textContent = t(record.open ? 'class_is_open' : 'class_is_closed');
  byId('toggle-open').textContent = t(record.open ? 'close_class' : 'open_class');
  byId('toggle-open').className = record.open ? 'danger' : 'primary';
  const settings = [
    ['setting_code', codeText(record)],
    ['setting_attempts', t(record.attempts === 'one' ? 'attempts_one_value' : 'attempts_any_value')],
    ['setting_id', t(record.id_from_link ? 'yes' : 'no')],
    ['setting_scores', t(record.show_scores ? 'yes' : 'no')],
    ['setting_return', record.return_link || t('none')],
  ];
  if (record.folder) settings.push(['setting_folder', record.folder]);
  byId('download-results').href = `/api/classes/${record.class}/files/q_vox_dat.txt`;
  byId('download-items').href = `/api/classes/${record.class}/files/q_vox_items.csv`;
  byId('download-csv').href = `/api/classes/${record.class}/files/results.csv`;
  byId('download-matrix').href = `/api/classes/${record.class}/files/matrix.csv`;
  byId('download-item-stats').href = `/api/classes/${record.class}/files/items.csv`;
  if (first) {
    byId('qr-box').hidden = true;
    startTakers(record.class);
  }
  reportLinks(record.class);
  byId('settings').replaceChildren(...settings.flatMap(([key, value]) => [make('dt', {}, t(key)), make('dd', {}, value)]));
  document.title = `${record.name} – ${t('title')}`;
}

async function showClass(id) {
  shownClass = null;
  stopPolling();
  showOnly(screens, byId('class-screen'));
  byId('class-heading').textContent = t('loading');
  showError(byId('attempt-error'), '');
  try {
    fillClass(await api('GET', `/api/classes/${encodeURIComponent(id)}`));
  } catch (error) {
    if (error instanceof HttpError && error.status === 404) {
      byId('class-heading').textContent = t('no_such_class');
      return;
    }
    say(whenOffline(error) || t('error_server', { reason: error.message }));
  }
}

async function copyLink() {
  const field = byId('class-link');
  try {
    await navigator.clipboard.writeText(field.value);
    say(t('link_copied'));
  } catch {
    field.select();
    say(t('link_not_copied'));
  }
}

async function toggleOpen() {
  if (!shownClass) return;
  const button = byId('toggle-open');
  button.disabled = true;
  try {
    const record = await api('PATCH', `/api/classes/${shownClass.class}`, { open: !shownClass.open });
    fillClass(record);
    say(t(record.open ? 'class_opened_now' : 'class_closed_now'));
  } catch (error) {
    say(whenOffline(error) || t('error_server', { reason: error.message }));
  } finally {
    button.disabled = false;
  }
}

async function allowAttempt(event) {
  event.preventDefault();
  const error = byId('attempt-error');
  const taker = byId('attempt-taker').value.trim();
  if (!taker) return showError(error, t('error_taker'));
  showError(error, '');
  try {
    await api('POST', `/api/classes/${shownClass.class}/attempts`, { taker });
    byId('attempt-taker').value = '';
    say(t('allowed', { taker }));
  } catch (failure) {
    showError(error, whenOffline(failure) || t('error_server', { reason: failure.message }));
  }
}

function showQr() {
  const image = byId('qr');
  image.alt = t('qr_alt');
  image.src = `/api/classes/${shownClass.class}/qr.svg`;
  byId('qr-box').hidden = false;
}

function route() {
  stopPolling();
  shownClass = null;
  if (!user) return;
  quiet();
  const hash = location.hash.replace(/^#/, '');
  const classMatch = /^class\/(\d+)$/.exec(hash);
  if (hash === 'new') showNew();
  else if (classMatch) showClass(classMatch[1]);
  else showClasses();
}

async function start() {
  useMessageFolder('/teach/messages/');
  await useLanguage(await startingLanguage());
  applyTexts();
  byId('sign-in-form').addEventListener('submit', signIn);
  byId('sign-out').addEventListener('click', signOut);
  byId('new-form').addEventListener('submit', createClass);
  byId('new-form').addEventListener('change', updateCodeField);
  byId('copy-link').addEventListener('click', copyLink);
  byId('toggle-open').addEventListener('click', toggleOpen);
  byId('attempt-form').addEventListener('submit', allowAttempt);
  byId('takers-filter').addEventListener('input', drawTakers);
  byId('leave-out-flagged').addEventListener('change', () => {
    if (!shownClass) return;
    showGlance(shownClass.class);
    reportLinks(shownClass.class);
  });
  byId('show-qr').addEventListener('click', showQr);
  byId('hide-qr').addEventListener('click', () => {
    byId('qr-box').hidden = true;
  });
  window.addEventListener('hashchange', route);
  try {
    const session = await requestOnce('GET', '/api/session');
    signedIn(session.user);
  } catch {
    showSignIn();
  }
}

start();
