// The session's controls below a terminal: copy it, save it, or copy the
// address that runs it again.  Copy gives the text exactly as shown, save
// the same bytes as a file, made in the page.
import { addressOf, fits, longest } from './address.js';

// Where the browser refuses the clipboard, node is selected for Ctrl+C.
async function copy(panel, text, node, what, ...shown) {
  try {
    await navigator.clipboard.writeText(text);
    panel.note.replaceChildren('Zkopírováno do schránky. ', ...shown);
  } catch {
    panel.note.replaceChildren(
      `Prohlížeč nedovolil zápis do schránky: ${what} je označený, zkopírujte ho klávesami Ctrl+C. `,
      ...shown,
    );
    getSelection().selectAllChildren(node);
  }
}

// The buttons copy, save and link of a panel.  A link whose input an
// address cannot carry is not made.
export function controls(panel, [copyButton, saveButton, linkButton]) {
  const { transcript } = panel;
  let saved = null; // the last file's URL
  copyButton.addEventListener('click', () => copy(panel, transcript.textContent, transcript, 'výpis'));
  saveButton.addEventListener('click', () => {
    const link = document.createElement('a');
    URL.revokeObjectURL(saved);
    link.href = saved = URL.createObjectURL(new Blob([transcript.textContent]));
    link.download = `${panel.name}.txt`;
    link.click();
  });
  linkButton.addEventListener('click', () => {
    const typed = [...transcript.querySelectorAll('.in')].map((span) => span.textContent).join('');
    if (!fits(typed)) {
      panel.note.textContent =
        `Vstup tohoto výpočtu je delší než ${longest} bajtů, odkaz by se otevřít nedal; žádný nevznikl.`;
      return;
    }
    const address = document.createElement('code');
    address.textContent = addressOf(panel.name, typed, panel.run.input.ended);
    copy(panel, address.textContent, address, 'odkaz', address);
  });
}
