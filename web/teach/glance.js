// The class at a glance: the adjusted score's n, mean, SD and median, the
// histogram and the band profile, drawn from GET /api/classes/ID/glance (the
// command line's --summary --json, so the figures are the workbench's and
// the command line's). Each chart is an SVG drawn at the width it is shown
// at, so that its text stays readable on a phone, with its figures as a
// table beside it for screen readers and keyboards.

import { byId, make, makeIn } from '/lib/dom.js';
import { t } from '/lib/i18n.js';

const SVG = 'http://www.w3.org/2000/svg';
const FONT = 13;

const svg = (...args) => makeIn(SVG, ...args);

// A step for an axis from 0 to most with about `count` ticks: 1, 2 or 5 times a power of ten.
function niceStep(most, count) {
  const rough = Math.max(most, 1) / count;
  const power = 10 ** Math.floor(Math.log10(rough));
  for (const factor of [1, 2, 5, 10]) if (factor * power >= rough) return Math.max(1, factor * power);
  return 10 * power;
}

function number(value, decimals = 0) {
  return value.toLocaleString(undefined, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

// The frame both charts share: value axis on the left with its grid, a
// caption under the category axis.
function frame(width, height, top, most, step, axisTitle, label) {
  const left = 48;
  // Room for half of the last score label ("5,000") under the axis's end.
  const right = width - 22;
  const bottom = 46;
  const plotHeight = height - top - bottom;
  const y = (value) => top + plotHeight - (value / most) * plotHeight;
  const grid = svg('g', { class: 'grid', 'aria-hidden': 'true' });
  for (let value = 0; value <= most + 1e-9; value += step) {
    grid.append(
      svg('line', { x1: left, x2: right, y1: y(value), y2: y(value) }),
      svg('text', { x: left - 6, y: y(value) + FONT / 3, 'text-anchor': 'end', 'font-size': FONT }, label(value)),
    );
  }
  grid.append(
    svg('text', { x: 12, y: top + plotHeight / 2, 'text-anchor': 'middle', 'font-size': FONT,
      transform: `rotate(-90 12 ${top + plotHeight / 2})` }, axisTitle),
  );
  return { left, right, top, plotHeight, bottom: top + plotHeight, y, grid };
}

function chartSvg(width, height, titleId, descId) {
  return svg('svg', {
    width, height, viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-labelledby': `${titleId} ${descId}`,
    class: 'chart',
  });
}

function histogramSvg(data, width) {
  const h = data.histogram;
  const height = Math.round(Math.min(320, Math.max(230, width * 0.55)));
  const chart = chartSvg(width, height, 'histogram-caption', 'histogram-desc');
  chart.append(svg('desc', { id: 'histogram-desc' }, histogramSentence(data)));
  const most = Math.max(1, ...h.counts);
  const step = niceStep(most, 5);
  const top = 34;
  const f = frame(width, height, top, Math.ceil(most / step) * step, step, t('glance_takers'), (v) => number(v));
  chart.append(f.grid);
  const end = h.start + h.bin_width * h.counts.length;
  const x = (value) => f.left + ((value - h.start) / (end - h.start)) * (f.right - f.left);
  const bars = svg('g', { class: 'bars' });
  h.counts.forEach((count, k) => {
    if (!count) return;
    const from = h.start + k * h.bin_width;
    const top = f.y(count);
    bars.append(svg('rect', { x: x(from) + 1, y: top, width: Math.max(1, x(from + h.bin_width) - x(from) - 2),
      height: f.bottom - top }, svg('title', {}, `${binText(h, k)}: ${count}`)));
  });
  chart.append(bars);
  // The score axis: every 1000 when narrow, every 500 when there is room.
  const labelStep = width < 520 ? 1000 : 500;
  const axis = svg('g', { class: 'axis', 'aria-hidden': 'true' },
    svg('line', { x1: f.left, x2: f.right, y1: f.bottom, y2: f.bottom }));
  for (let value = Math.ceil(h.start / labelStep) * labelStep; value <= end; value += labelStep) {
    axis.append(svg('text', { x: x(value), y: f.bottom + FONT + 4, 'text-anchor': 'middle', 'font-size': FONT },
      number(value)));
  }
  axis.append(svg('text', { x: (f.left + f.right) / 2, y: height - 8, 'text-anchor': 'middle', 'font-size': FONT },
    t('glance_adjusted_axis')));
  chart.append(axis);
  // The mean, and one SD either side, as the workbench marks them.
  if (h.mean !== null) {
    const marks = svg('g', { class: 'marks', 'aria-hidden': 'true' });
    const mark = (value, cls) => {
      const at = Math.min(f.right, Math.max(f.left, x(value)));
      marks.append(svg('line', { x1: at, x2: at, y1: f.top - 6, y2: f.bottom, class: cls }));
    };
    mark(h.mean, 'mean');
    let legend = t('glance_mean_mark', { mean: number(Math.round(h.mean)) });
    if (h.sd !== null) {
      mark(h.mean - h.sd, 'spread');
      mark(h.mean + h.sd, 'spread');
      legend += ` · ${t('glance_sd_mark', { sd: number(Math.round(h.sd)) })}`;
    }
    marks.append(svg('text', { x: f.left, y: 16, 'font-size': FONT, class: 'legend' }, legend));
    chart.append(marks);
  }
  return chart;
}

function binText(h, k) {
  const from = h.start + k * h.bin_width;
  return `${number(from)}–${number(from + h.bin_width - 1)}`;
}

function histogramSentence(data) {
  const adjusted = data.scores.find((score) => score.score === 'adjusted');
  return t('glance_histogram_desc', { n: String(data.records), mean: adjusted.mean ?? '–', sd: adjusted.sd ?? '–' });
}

function bandName(band) {
  return band === 'pseudo' ? t('glance_band_pseudo') : band;
}

function profileSvg(data, width) {
  const height = Math.round(Math.min(320, Math.max(230, width * 0.55)));
  const chart = chartSvg(width, height, 'profile-caption', 'profile-desc');
  chart.append(svg('desc', { id: 'profile-desc' }, t('glance_profile_desc')));
  const f = frame(width, height, 20, 100, 20, t('glance_yes_axis'), (v) => `${v}%`);
  chart.append(f.grid);
  const slot = (f.right - f.left) / data.profile.length;
  const bars = svg('g', { class: 'bars' });
  const whiskers = svg('g', { class: 'whiskers', 'aria-hidden': 'true' });
  const axis = svg('g', { class: 'axis', 'aria-hidden': 'true' },
    svg('line', { x1: f.left, x2: f.right, y1: f.bottom, y2: f.bottom }));
  data.profile.forEach((band, k) => {
    const middle = f.left + slot * (k + 0.5);
    const name = bandName(band.band);
    // The made-up words' label is long: it goes on two lines when narrow.
    const words = band.band === 'pseudo' && slot < 90 ? name.split(' ') : [name];
    words.forEach((word, line) => {
      axis.append(svg('text', { x: middle, y: f.bottom + FONT + 4 + line * (FONT + 2), 'text-anchor': 'middle',
        'font-size': FONT }, word));
    });
    if (band.mean === null) return;
    const barWidth = Math.min(56, slot * 0.6);
    const top = f.y(Math.min(100, band.mean));
    bars.append(svg('rect', { x: middle - barWidth / 2, y: top, width: barWidth, height: f.bottom - top,
      class: band.band === 'pseudo' ? 'pseudo' : null },
    svg('title', {}, `${name}: ${band.mean_text}%${band.sd_text ? ` ± ${band.sd_text}` : ''}`)));
    if (band.sd !== null && band.sd > 0) {
      const low = f.y(Math.max(0, band.mean - band.sd));
      const high = f.y(Math.min(100, band.mean + band.sd));
      whiskers.append(
        svg('line', { x1: middle, x2: middle, y1: low, y2: high }),
        svg('line', { x1: middle - 6, x2: middle + 6, y1: low, y2: low }),
        svg('line', { x1: middle - 6, x2: middle + 6, y1: high, y2: high }),
      );
    }
  });
  chart.append(bars, whiskers, axis);
  return chart;
}

function table(caption, headings, rows) {
  return make('table', { class: 'figures-table' },
    make('caption', {}, caption),
    make('thead', {}, make('tr', {}, ...headings.map((text, k) => make('th', { scope: 'col', class: k ? 'number' : null }, text)))),
    make('tbody', {}, ...rows.map((cells) => make('tr', {},
      make('th', { scope: 'row' }, cells[0]), ...cells.slice(1).map((cell) => make('td', { class: 'number' }, cell))))));
}

let shown = null;

function drawCharts() {
  if (!shown) return;
  const histogramBox = byId('histogram-chart');
  const profileBox = byId('profile-chart');
  histogramBox.replaceChildren(histogramSvg(shown, Math.max(260, Math.floor(histogramBox.clientWidth))));
  profileBox.replaceChildren(profileSvg(shown, Math.max(260, Math.floor(profileBox.clientWidth))));
}

// Redrawn at the width the page gives them, once the layout has settled.
let observer = null;
let pending = 0;
function watchWidth() {
  if (observer || typeof ResizeObserver === 'undefined') return;
  let widths = '';
  observer = new ResizeObserver(() => {
    const now = `${byId('histogram-chart').clientWidth}x${byId('profile-chart').clientWidth}`;
    if (now === widths) return;
    widths = now;
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(drawCharts);
  });
  observer.observe(byId('histogram-chart'));
  observer.observe(byId('profile-chart'));
}

export function clearGlance() {
  shown = null;
  byId('glance-body').hidden = true;
  byId('glance-empty').hidden = true;
}

export function drawGlance(data) {
  shown = data;
  const adjusted = data.scores.find((score) => score.score === 'adjusted');
  const figures = [
    ['glance_n', String(data.records)],
    ['glance_mean', adjusted.mean ?? '–'],
    ['glance_sd', adjusted.sd ?? '–'],
    ['glance_median', adjusted.median ?? '–'],
  ];
  byId('glance-figures').replaceChildren(...figures.map(([key, value]) =>
    make('div', { class: 'figure', 'data-figure': key.replace('glance_', '') }, make('dt', {}, t(key)), make('dd', {}, value))));
  byId('glance-left-out').textContent = data.left_out
    ? t(data.left_out === 1 ? 'glance_left_out_one' : 'glance_left_out', { n: String(data.left_out) }) : '';
  byId('glance-left-out').hidden = !data.left_out;
  const empty = data.records === 0;
  byId('glance-empty').hidden = !empty;
  byId('glance-body').hidden = empty;
  if (empty) return;

  const h = data.histogram;
  byId('histogram-table').replaceChildren(table(t('glance_histogram'), [t('glance_adjusted_axis'), t('glance_takers')],
    h.counts.map((count, k) => [binText(h, k), String(count)])));
  byId('profile-table').replaceChildren(table(t('glance_profile'),
    [t('glance_band'), t('glance_yes_mean'), t('glance_yes_sd')],
    data.profile.map((band) => [bandName(band.band), band.mean_text ?? '–', band.sd_text ?? '–'])));
  byId('scores-table').replaceChildren(table(t('glance_scores'),
    [t('glance_score'), 'n', t('glance_mean'), t('glance_sd'), t('glance_median'), t('glance_min'), t('glance_max')],
    data.scores.map((score) => [score.name, String(score.n), score.mean ?? '–', score.sd ?? '–', score.median ?? '–',
      score.min ?? '–', score.max ?? '–'])));
  byId('flags-table').replaceChildren(table(t('glance_flags'), [t('glance_flag'), t('glance_records')],
    data.flags.map((flag) => [t(`flag_${flag.flag}`), String(flag.records)])));
  watchWidth();
  drawCharts();
}
