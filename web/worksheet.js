// A series' worksheet, printed on A4: the problems, each input stated in
// words with a blank for each value the program prints, then from a new
// page their key, which is the series' own table and picture as shown.
// Its words are the page's own around the inputs as typed: nothing in it
// is computed.  Loaded when its button is pressed; the series lends it
// the program's name and description, its columns, the inputs and its
// result.  series.css lays it out for paper while .sheet is set, until
// the print is done.

// The numbers that each program reads, named as the guide names them,
// with their units.
const numbers = {
  vrh: [['v₀', ' m/s'], ['α', '°']],
  rootsolve: [['a'], ['b'], ['c']],
  operace: [['a'], ['b']],
};

function el(tag, className, ...children) {
  const e = document.createElement(tag);
  e.className = className;
  e.append(...children);
  return e;
}

// An input's blank-separated parts named, where they are the program's
// numbers, each a whole number it reads as typed (within 32 bits); else
// the input as it was typed.
function stated(name, input) {
  const parts = input.trim().split(/[ \t]+/);
  const names = numbers[name];
  return parts.length === names.length && parts.every((part) => /^[-+]?\d+$/.test(part) && part >= -(2 ** 31) && part < 2 ** 31)
    ? names.map(([number, unit = ''], i) => `${number} = ${parts[i]}${unit}`).join(', ')
    : `vstup: ${input}`;
}

export function print({ name, what, columns, inputs, result }) {
  const sheet = el('section', 'worksheet',
    el('h1', '', `${name}: ${what}`),
    el('p', 'who', ...['Jméno:', 'Třída:', 'Datum:'].map((text) => el('span', '', text))),
    el('ol', '', ...inputs.map((input) =>
      el('li', '', el('p', '', stated(name, input)), el('p', '', ...columns.map((text) => el('span', '', `${text}:`)))))),
    el('h1', 'key', 'Řešení'));
  document.querySelector('.worksheet')?.remove();
  result.prepend(sheet);
  const root = document.documentElement;
  root.classList.add('sheet');
  addEventListener('afterprint', () => {
    sheet.remove();
    root.classList.remove('sheet');
  }, { once: true });
  window.print();
}
