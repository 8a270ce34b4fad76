// The pages' own texts, one message file per language in /lib/messages/
// (the languages, each named in its own words, are those a page lists
// itself, or else those its folder's index.json names). A text missing
// from a language's file is the English one; the page shows which keys fell
// back in data-missing-texts on <html>, so that a test and a translator can
// see them.

let FOLDER = '/lib/messages/';
const STORE_KEY = 'qvox.language';
const RIGHT_TO_LEFT = new Set(['ar', 'fa', 'he', 'ur']);

// Another page's own message files (the teachers' pages keep theirs in
// /teach/messages/); called before the first useLanguage.
export function useMessageFolder(folder) {
  FOLDER = folder;
}

let english = {};
let chosen = {};
let current = 'en';

async function loadJson(path) {
  const response = await fetch(path, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  return response.json();
}

// The languages the pages speak: {code: name}.
let languages = null;
// A page that lists its languages itself (in its chooser) gives them here,
// before startingLanguage.
export function useLanguages(list) {
  languages = list;
}
async function availableLanguages() {
  if (!languages) languages = await loadJson(`${FOLDER}index.json`).catch(() => ({ en: 'English' }));
  return languages;
}

// The first of WANTED (BCP 47 tags, best first) that AVAILABLE has, by the
// whole tag or by its language alone ("pt-BR" takes "pt"); else English.
export function pickLanguage(wanted, available) {
  for (const tag of wanted) {
    if (typeof tag !== 'string' || tag === '') continue;
    const lower = tag.toLowerCase();
    const exact = Object.keys(available).find((code) => code.toLowerCase() === lower);
    if (exact) return exact;
    const base = lower.split('-')[0];
    if (Object.hasOwn(available, base)) return base;
  }
  return 'en';
}

function storedChoice() {
  try {
    return localStorage.getItem(STORE_KEY);
  } catch {
    return null;
  }
}

// The language to start in: ?lang= in the link, else the one chosen on this
// browser before, else the browser's own languages.
export async function startingLanguage() {
  const available = await availableLanguages();
  const fromLink = new URLSearchParams(location.search).get('lang');
  const wanted = [fromLink, storedChoice(), ...(navigator.languages || [navigator.language])];
  return pickLanguage(wanted, available);
}

export function rememberLanguage(code) {
  try {
    localStorage.setItem(STORE_KEY, code);
  } catch {
    // Without storage the choice lasts as long as the page.
  }
}

// Loads CODE's texts (and English under them) and marks <html> with the
// language and its direction.
export async function useLanguage(code) {
  if (Object.keys(english).length === 0) english = await loadJson(`${FOLDER}en.json`);
  chosen = code === 'en' ? english : await loadJson(`${FOLDER}${code}.json`).catch(() => ({}));
  current = code;
  const root = document.documentElement;
  root.lang = code;
  root.dir = RIGHT_TO_LEFT.has(code.split('-')[0]) ? 'rtl' : 'ltr';
  const missing = Object.keys(english).filter((key) => typeof chosen[key] !== 'string');
  if (missing.length) root.dataset.missingTexts = missing.join(' ');
  else delete root.dataset.missingTexts;
}

// A number as the language writes it.
export function formatNumber(value) {
  try {
    return new Intl.NumberFormat(current).format(value);
  } catch {
    return String(value);
  }
}

// The text for KEY with {name} filled from PARAMS (numbers as the language
// writes them). An unknown key shows as itself, so that it is seen and mended.
export function t(key, params = {}) {
  const text = typeof chosen[key] === 'string' ? chosen[key] : typeof english[key] === 'string' ? english[key] : key;
  return text.replace(/\{(\w+)\}/g, (whole, name) => {
    if (!Object.hasOwn(params, name)) return whole;
    const value = params[name];
    return typeof value === 'number' ? formatNumber(value) : String(value);
  });
}

// Fills every element under ROOT that names a text: data-t="key" sets its
// text; data-t-ATTR="key" (data-t-aria-label, data-t-title, data-t-placeholder)
// sets that attribute.
export function applyTexts(root = document) {
  for (const element of root.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
  for (const attribute of ['aria-label', 'title', 'placeholder', 'content']) {
    const data = `data-t-${attribute}`;
    for (const element of root.querySelectorAll(`[${data}]`))
      element.setAttribute(attribute, t(element.getAttribute(data)));
  }
}
