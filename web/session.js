// The session's controls below a terminal: copy it, save it, or copy the
// address that runs it again.  Copy gives the text exactly as shown, save
// the same bytes as a file, made in the page.  A series (series.js) copies
// and saves its table with the same two.
import { addressOf, fits, longest, unwritable } from './address.js';

// Copies text, saying so in where.note; where the browser refuses the
// clipboard, node is selected for Ctrl+C.
export async function copy(where, text, node, what, ...shown) {
  try {
    await navigator.clipboard.writeText(text);
    where.note.replaceChildren('Zkopírováno do schránky. ', ...shown);
  } catch {
    where.note.replaceChildren(
      `Prohlížeč nedovolil zápis do schránky: ${what} je označený, zkopírujte ho klávesami Ctrl+C. `,
      ...shown,
    );
    getSelection().selectAllChildren(node);
  }
}

let saved = null; // the last file's URL

export function save(name, text, type = '') {
  const link = document.createElement('a');
  URL.revokeObjectURL(saved);
  link.href = saved = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  link.click();
}

// The buttons copy, save and link of a panel.  A link whose input an
// address cannot carry is not made.
export function controls(panel, [copyButton, saveButton, linkButton]) {
  const { transcript } = panel;
  copyButton.addEventListener('click', () => copy(panel, transcript.textContent, transcript, 'výpis'));
  saveButton.addEventListener('click', () => save(`${panel.name}.txt`, transcript.textContent));
  linkButton.addEventListener('click', () => {
    const typed = [...transcript.querySelectorAll('.in')].map((span) => span.textContent).join('');
    if (!fits(typed)) {
      panel.note.textContent =
        `Vstup tohoto výpočtu je delší než ${longest} bajtů, odkaz by se otevřít nedal; žádný nevznikl.`;
      return;
    }
    const refusal = unwritable(typed, 'Vstup tohoto výpočtu');
    if (refusal) {
      panel.note.textContent = refusal;
      return;
    }
    const address = document.createElement('code');
    address.textContent = addressOf(panel.name, typed, panel.run.input.ended);
    copy(panel, address.textContent, address, 'odkaz', address);
  });
}
