// The guide's page (navod.html), from the HTML that cmark makes of
// docs/navod.md: its headings get the ids that links to them use, on the
// page and in the Markdown documents (slug(), as GitHub makes them), and
// each example address of the page's host becomes a link to the page
// beside it, relative, so that it works on any host and offline; a print
// shows the address as the guide writes it.  A session, which scrolls
// sideways on a narrow screen, can be scrolled from the keyboard too.  A
// paragraph that is only an image (a screenshot in docs/, for the
// Markdown) is left out: the page's folder, whose every byte a first
// visit fetches, carries no image.

// A heading's anchor: its text in lower case, without what is neither a
// letter, a digit, a space, a hyphen nor an underscore, its spaces hyphens.
export const slug = (text) =>
  text.toLowerCase().replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, '').replaceAll(' ', '-');

const entities = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" };
const textOf = (html) => html.replace(/<[^>]*>/g, '').replace(/&(amp|lt|gt|quot|#39);/g, (_, e) => entities[e]);

// The example host of the guide's addresses.
const host = 'https://skola.example/ulohy/';

export function guide(body) {
  const used = new Map();
  const headed = body.replace(/<h([1-6])>([^]*?)<\/h\1>/g, (_, level, inner) => {
    const base = slug(textOf(inner));
    const n = used.get(base) ?? 0;
    used.set(base, n + 1);
    return `<h${level} id="${n ? `${base}-${n}` : base}">${inner}</h${level}>`;
  });
  // An address in code, a block of its own or within a sentence: on the
  // screen a link shown as …/#address, on paper the whole address.
  const link = (fragment) =>
    `<a class="address" href="index.html#${fragment}"><span class="host">${host}</span>` +
    `<span class="here">…/</span>#${fragment}</a>`;
  const address = new RegExp(`^${host.replaceAll('.', '\\.')}#([\\w%.!~*'();:-]+)$`);
  return headed
    .replace(/<p><img [^>]*><\/p>\n/g, '')
    .replace(/<pre><code>([^<]*)\n<\/code><\/pre>/g, (block, text) => {
      const lone = address.exec(text);
      return lone ? `<p class="address">${link(lone[1])}</p>` : block;
    })
    .replaceAll('<pre>', '<pre tabindex="0">')
    .replace(/<code>([^<]*)<\/code>/g, (code, text) => {
      const within = address.exec(text);
      return within ? `<code>${link(within[1])}</code>` : code;
    });
}
