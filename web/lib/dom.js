// Small DOM helpers both pages use. Text goes in as text, never as markup:
// names and words come from people.

export const byId = (id) => document.getElementById(id);

// An element with attributes (a boolean true sets an empty one, false and
// null leave it out) and children (strings become text).
export function make(tag, attributes = {}, ...children) {
  return makeIn(null, tag, attributes, ...children);
}

// The same in a namespace (SVG's), or in HTML's for null.
export function makeIn(namespace, tag, attributes = {}, ...children) {
  const element = namespace ? document.createElementNS(namespace, tag) : document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    element.setAttribute(name, value === true ? '' : String(value));
  }
  element.append(...children.filter((child) => child !== null && child !== undefined));
  return element;
}

// Shows exactly one of a set of elements (screens, steps).
export function showOnly(elements, shown) {
  for (const element of elements) element.hidden = element !== shown;
}

// Says TEXT once through a live region: the region is emptied first so that
// the same text said twice is heard twice, and nothing else is ever put in it.
export function announce(region, text) {
  region.textContent = '';
  // A separate task, so that assistive technology sees the change.
  setTimeout(() => {
    region.textContent = text;
  }, 50);
}
