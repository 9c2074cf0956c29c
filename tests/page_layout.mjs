// The page test's cases of the page's layout as a run goes on: nothing
// moves when a series makes the page longer than the window (and its
// scroll bar appear), and the input line focused at a page's start
// scrolls the page only where it is out of view.
import { join } from 'node:path';
import { check, engineName, load, shots, waitFor, waitInput } from './page_common.mjs';

const angles = 'vrh;20%2015;20%2030;20%2045;20%2060;20%2075';

// Where the page's parts are and how long it is: the panel's left edge,
// the room a scroll bar takes; and in Chromium the layout shifts since
// the page's start (the layout instability API, which the others lack).
const layout = (s) =>
  s.evaluate(() => {
    let shifts = null;
    if (PerformanceObserver.supportedEntryTypes?.includes('layout-shift')) {
      const observer = new PerformanceObserver(() => {});
      observer.observe({ type: 'layout-shift', buffered: true });
      shifts = observer.takeRecords().filter((e) => !e.hadRecentInput).reduce((sum, e) => sum + e.value, 0);
      observer.disconnect();
    }
    return {
      left: document.getElementById('program-vrh').getBoundingClientRect().left,
      long: document.documentElement.scrollHeight > innerHeight,
      bar: innerWidth - document.documentElement.clientWidth,
      shifts,
    };
  });

// A series address in a window tall enough for the page before it, with
// scroll bars that take room: its picture and table make the page
// longer, moving nothing sideways, and in Chromium the layout shifts add
// up to less than 0.01 (0.1 is the usual limit of "good").  The page is
// measured before the series at a program's address, which the series'
// then follows (a load of the series' would wait for it in Firefox).
async function seriesShifts({ s: first, engine, base }) {
  const s = engineName === 'chromium' ? await engine.session({ scrollbars: true }) : first;
  try {
    // WebKit's window, whose toolbars take a part of it, as tall as it starts.
    await s.resize(1350, engineName === 'webkit' ? undefined : 940);
    await load(s, `${base}/index.html#vrh`);
    await waitInput(s, 'vrh');
    const before = await layout(s);
    await s.evaluate((address) => {
      location.hash = address;
    }, angles);
    await waitFor(s, 'the series', () =>
      document.querySelector('#program-vrh .series-part .status')?.textContent.startsWith('Hotovo') &&
      Boolean(document.querySelector('#program-vrh .series-part .picture svg')));
    const after = await layout(s);
    await s.screenshot(join(shots, 'series-scroll-bar.png'));
    check(!before.long && after.long, 'a series address: the page longer than the window only with the series',
      JSON.stringify({ before, after }));
    if (engineName === 'chromium')
      check(after.bar > 0, 'a series address: Chromium\'s scroll bar takes room', `${after.bar} px`);
    check(after.left === before.left, 'a series address: the panel does not move sideways',
      `${before.left} px, then ${after.left} px (a scroll bar of ${after.bar} px)`);
    if (after.shifts !== null)
      check(after.shifts < 0.01, 'a series address: layout shifts under 0.01', `${after.shifts}`);
    return s === first ? [] : s.troubles();
  } finally {
    if (s === first) await s.resize(null);
    else await s.close();
  }
}

// On a phone (Chromium's touch, 390 px), the input line focused at the
// page's start: where the window shows it, the page stays where it is;
// where it does not, the page scrolls until it does.
const windows = [
  { height: 844, scrolls: false },
  { height: 480, scrolls: true },
];

async function focusScroll({ engine, base }) {
  const phone = await engine.session({ touch: true });
  try {
    for (const { height, scrolls } of windows) {
      await phone.page.setViewport({ width: 390, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      for (const address of ['#vrh', '#operace:7']) {
        await load(phone, `${base}/index.html${address}`);
        await waitInput(phone, address.slice(1).split(':')[0]);
        // route() focuses it again once the panel's script has come.
        await waitFor(phone, 'the panel\'s script', () =>
          !document.querySelector('.panel:not([hidden]) .session button').disabled);
        const got = await phone.evaluate(() => {
          const { top, bottom } = document.activeElement.getBoundingClientRect();
          return { scrollY, inView: top >= 0 && bottom <= innerHeight };
        });
        check(got.inView && (got.scrollY > 0) === scrolls,
          `a phone ${height} px high, ${address}: the input line in view, ${scrolls ? 'scrolled to' : 'the page not scrolled'}`,
          JSON.stringify(got));
      }
    }
    await phone.screenshot(join(shots, 'focus-phone.png'));
    return phone.troubles();
  } finally {
    await phone.close();
  }
}

export const cases = [
  { name: 'a series address moves nothing', run: seriesShifts },
  { name: 'the input line focused on a phone', needs: 'touch', run: focusScroll },
];
