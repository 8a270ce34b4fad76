// A class link's first screen (?class=TOKEN), loaded only for such a link:
// the class is looked up once, and its answer decides the code field, the
// name field (an ID from the link is the name), the scores and gauges, and
// a closed class's message.
import { requestOnce } from '/lib/api.js';
import { byId } from '/lib/dom.js';

// What the class says, shown on the first screen: {join: {token, open, code,
// showScores}, id} (id: the taker's ID from the link, when the class records
// the test under it; then no name is asked for), or null when there is no
// such class here (or no classes at all): a plain test. A look-up that gets
// no answer throws: a test started then would not be the class's.
export async function readClass(token, link, say) {
  let info;
  try {
    info = await requestOnce('GET', `/api/join/${encodeURIComponent(token)}`);
  } catch (error) {
    if (error.status === 404) return null;
    throw error;
  }
  const join = {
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
    byId('start-form').hidden = true;
  }
  let id = link.get('id');
  if (info.id_from_link && id !== null && id.trim() !== '') {
    say(byId('id-line'), 'start.id', { id });
    byId('id-line').hidden = false;
    byId('name-field').hidden = true;
  } else {
    id = null;
  }
  return { join, id };
}
