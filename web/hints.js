// What a run's words and values mean, for a student, said with the run's
// end: the values that the program printed and that are no plain numbers
// (nan, inf, -inf, -0.000000), read from its output as printed, with the
// guide's section on them; and the first character typed that no whole
// number has, at which the programs stop reading, named in Czech.  Loaded
// with the run's input, as the picture is.

// What each kind of value means, by its last character as printed.
const meanings = { f: 'nekonečno, dělení nulou', n: 'není číslo, třeba 0/0', 0: 'nula, nebo záporné číslo blízké nule' };

// The characters typed most often in a number.
const names = { ',': 'čárka', '.': 'tečka', ';': 'středník', ':': 'dvojtečka' };

function hint(...parts) {
  const span = document.createElement('span');
  span.className = 'hint';
  span.append(...parts);
  return span;
}

// Said in the panel's status, with the run's end.
export function say({ status, transcript }) {
  const text = (kind) => [...transcript.querySelectorAll(`[data-kind=${kind}]`)].map((span) => span.textContent).join('');
  const kinds = new Map();
  for (const [value] of text('out').matchAll(/(?<=^|[\s=])(-?inf|nan|-0\.0+)(?=\s|$)/gm))
    kinds.set(value.at(-1), new Set(kinds.get(value.at(-1))).add(value));
  if (kinds.size) {
    const link = Object.assign(document.createElement('a'), {
      href: 'navod.html#nan-inf-a--0000000', textContent: 'nan, inf a -0.000000',
    });
    const values = [...kinds].map(([kind, printed]) => `${[...printed].join(' a ')} (${meanings[kind]})`);
    status.append(hint(`Program vypsal ${values.join(' a ')}; víc v návodu v oddílu `, link, '.'));
  }
  // Blanks as the programs read them: C's white space.
  const [c] = /[^\d+\- \t\n\v\f\r]/u.exec(text('in')) ?? [];
  if (c)
    status.append(hint('Programy čtou jen celá čísla, u prvního jiného znaku přestanou číst a co nepřečtou, berou ' +
      `jako 0; tady je to ${names[c] ?? `${/\p{L}/u.test(c) ? 'písmeno' : 'znak'} „${c}“`}.`));
}
