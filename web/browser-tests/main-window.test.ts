// The main window in the engine the program uses: WebKitGTK's MiniBrowser driven by WebKitWebDriver
// under Xvfb, with the built page, the stand-in shell and the fake service. Every wait is on a
// condition in the page; the figures it measures are written out, never asserted.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { By, Key, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { formWindow, insight, liveRoster, peerStats, rosterPlayer } from '../service/testing/fixtures';
import { engineAvailable, INSTALLATION_ID, startBrowser, writeOutput, type Browser } from './harness';

const HOSTILE = `<img src=x onerror="window.__owned=1">\u202E${'Ж'.repeat(170)}\u202C<b>bold</b>\u200F!`;
// Eighty characters without a blank, as a nickname can be.
const LONG_NICKNAME = `Сверхдлинный_Ник_Без_Пробелов_${'W'.repeat(30)}_${'Ж'.repeat(19)}`;
const VIEWER = 1000;
// A safety net far above a loaded machine's slowest wait; every wait ends on its condition.
const WAIT_MS = 60_000;
const XDOTOOL = '/usr/bin/xdotool';
const figures: Record<string, number> = {};

// The parts of a view that stick out of the window, each as "tag.class left,top,right,bottom". An
// element inside a scrolling or clipping box is that box's to show, and the box is checked itself;
// a fixed element is clipped by nothing above it. A box that scrolls sideways counts too.
const OVERFLOW_SCRIPT = `
  const root = document.querySelector(arguments[0]);
  if (!root) return ['missing ' + arguments[0]];
  const clips = (element) => {
    for (let up = element; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (up !== element && (style.overflowX !== 'visible' || style.overflowY !== 'visible')) return true;
      if (style.position === 'fixed') return false;
    }
    return false;
  };
  const name = (element) => element.tagName.toLowerCase() + (element.classList.length ? '.' + [...element.classList].join('.') : '');
  const out = [];
  for (const element of [root, ...root.querySelectorAll('*')]) {
    const box = element.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;
    if (element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX !== 'visible' &&
        getComputedStyle(element).textOverflow !== 'ellipsis') {
      out.push(name(element) + ' scrolls sideways');
    }
    if (clips(element)) continue;
    if (box.left < -0.5 || box.top < -0.5 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
      out.push(name(element) + ' ' + [box.left, box.top, box.right, box.bottom].map(Math.round).join(','));
    }
  }
  return out;`;

const roster = (matchId: number) =>
  liveRoster(matchId, {
    players: Array.from({ length: 10 }, (_, slot) =>
      rosterPlayer(slot, {
        ...(slot === 1 && { status: 'Токсик', confirmed_incidents: 1 }),
        ...(slot === 2 && { player_name: HOSTILE }),
        ...(slot === 4 && { status: 'Получатель перелива', confirmed_incidents: 12 }),
        ...(slot === 5 && { status: 'Системный руинер', confirmed_incidents: 3 }),
        ...(slot === 8 && { player_name: LONG_NICKNAME }),
        hero_id: [1, 2, 5, 8, 11, 14, 22, 35, 41, 74][slot],
      }),
    ),
  });

const insights = {
  players: Array.from({ length: 10 }, (_, slot) =>
    insight(1000 + slot, {
      is_viewer: slot === 0,
      rank_tier: 11 + slot * 7,
      // One-digit records on both sides in the second and third rows, two-digit ones from the
      // fourth row on: the widest lines of their cell.
      peer_stats:
        slot < 3
          ? peerStats({ against_games: 9, against_wins: 8, against_losses: 1 })
          : peerStats({ with_games: 23, with_wins: 12, with_losses: 11, against_games: 23, against_wins: 10, against_losses: 13 }),
    }),
  ),
};

describe.skipIf(!engineAvailable())('main window in WebKitGTK', () => {
  let browser: Browser;
  let driver: WebDriver;

  const run = <T>(script: string, ...args: unknown[]) => driver.executeScript<T>(script, ...args);
  const until = async (what: string, script: string, ...args: unknown[]) => {
    await driver.wait(async () => Boolean(await run(script, ...args)), WAIT_MS, `waiting for ${what}`);
  };
  const count = (selector: string) => run<number>(`return document.querySelectorAll(arguments[0]).length`, selector);
  const textOf = (selector: string) => run<string>(`return document.querySelector(arguments[0])?.textContent ?? null`, selector);
  const calls = (command: string) =>
    run<Array<Record<string, unknown>>>(
      'return window.__standIn.calls.filter((c) => c.command === arguments[0]).map((c) => c.args)',
      command,
    );
  const emit = (event: string, payload: unknown) => run('window.__standIn.emit(arguments[0], arguments[1])', event, payload);
  const screenshot = async (name: string) => writeOutput(`main-window-${name}.png`, Buffer.from(await driver.takeScreenshot(), 'base64'));
  const click = async (selector: string) => (await driver.findElement(By.css(selector))).click();
  // Moves the X server's pointer to the middle of the element and clicks, as a mouse does.
  const pointerClick = async (selector: string, index: number) => {
    const at = await run<{ x: number; y: number }>(
      `const r = document.querySelectorAll(arguments[0])[arguments[1]].getBoundingClientRect();
       const side = (outerWidth - innerWidth) / 2;
       return { x: screenX + side + r.left + r.width / 2, y: screenY + outerHeight - innerHeight - side + r.top + r.height / 2 };`,
      selector,
      index,
    );
    execFileSync(XDOTOOL, ['mousemove', String(Math.round(at.x)), String(Math.round(at.y)), 'click', '1'], {
      env: { ...process.env, DISPLAY: browser.display },
    });
  };
  const overflowing = (selector: string) => run<string[]>(OVERFLOW_SCRIPT, selector);
  const rectOf = (selector: string) =>
    run<{ left: number; top: number; right: number; bottom: number }>(
      'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }',
      selector,
    );
  // A real key press on whatever has the focus.
  const pressEscape = async () => driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  const clickFormButton = async (index: number) => {
    const buttons = await driver.findElements(By.css('.match-row .form-button'));
    await buttons[index]?.click();
  };
  // Records each text the element at `selector` shows from now on (null while there is none), so
  // that a state shown only for a while is seen however late a poll of the driver comes.
  const recordTexts = (selector: string) =>
    run(
      `window.__textRecorder?.disconnect();
       const read = () => document.querySelector(arguments[0])?.textContent ?? null;
       const seen = (window.__seenTexts = [read()]);
       window.__textRecorder = new MutationObserver(() => {
         const text = read();
         if (seen.at(-1) !== text) seen.push(text);
       });
       window.__textRecorder.observe(document.body, { subtree: true, childList: true, characterData: true });`,
      selector,
    );
  const textsSeen = `const seen = window.__seenTexts;`;
  // Lets the page finish the current event and its follow-up task before anything is read.
  const nextTask = () => run('return new Promise((done) => setTimeout(() => requestAnimationFrame(() => done(true)), 0))');

  beforeAll(async () => {
    browser = await startBrowser();
    driver = browser.driver;
    await driver.manage().setTimeouts({ script: WAIT_MS });
    await driver.get(browser.pageUrl);
    await until('the empty table', 'return document.querySelector(".empty-state") !== null');
    await until('the console state', 'return window.__standIn.listening("console-status") > 0');
  });

  afterAll(async () => {
    writeOutput('figures.json', `${JSON.stringify(figures, null, 2)}\n`);
    for (const [name, value] of Object.entries(figures)) console.log(`[bench] ${name}: ${value.toFixed(1)} ms`);
    await browser?.stop();
  });

  it('shows the empty state in a viewport of the main window size and measures the first paint', async () => {
    expect(await run('return [innerWidth, innerHeight]')).toEqual([1180, 590]);
    expect(await textOf('.empty-state strong')).toBe('Ожидание Dota 2');
    const paint = await run<number | null>(
      `const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
       return entry ? entry.startTime : null;`,
    );
    if (paint !== null) figures['first contentful paint'] = paint;
    figures['page load to table'] = await run<number>(
      `return performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd ?? performance.now()`,
    );
    await screenshot('empty');
  });

  it('shows all ten rows awaiting identity and the identity notice at a match start, nothing scrolled', async () => {
    browser.service.script({ operation: 'getLiveMatchPlayers', hang: true, repeat: true });
    await emit('console-status', {
      state: 'found',
      players: [],
      status_players: Array.from({ length: 10 }, (_, index) => ({ id: index + 1, name: `Игрок из консоли ${index + 1}` })),
      match_id: 7100000009,
      game_mode: 'DOTA_GAMEMODE_ALL_DRAFT',
      game_state: 'DOTA_GAMERULES_STATE_HERO_SELECTION',
      message: 'status найден',
    });
    await until('ten rows awaiting identity', 'return document.querySelectorAll(".match-row").length === 10');
    await until('the identity notice', 'return document.querySelector(".identity-notice") !== null');
    const shown = await run<{ notice: boolean; rows: number[]; bottom: number; scrolls: boolean; scrolled: number }>(
      `const content = document.querySelector('.app-content');
       const box = content.getBoundingClientRect();
       const notice = document.querySelector('.identity-notice').getBoundingClientRect();
       // In the window, clear of the brand and of every tool beside it.
       const clear = [...document.querySelectorAll('.brand, .toolbar > :not(.identity-notice)')].every((other) => {
         const r = other.getBoundingClientRect();
         return r.right <= notice.left || r.left >= notice.right || r.bottom <= notice.top || r.top >= notice.bottom;
       });
       return { notice: clear && notice.left >= 0 && notice.top >= 0 && notice.right <= innerWidth && notice.bottom <= innerHeight,
                rows: [...document.querySelectorAll('.match-row')].map((row) => Math.round(row.getBoundingClientRect().bottom)),
                bottom: box.bottom, scrolls: content.scrollHeight > content.clientHeight, scrolled: content.scrollTop };`,
    );
    await screenshot('match-start');
    expect(shown.notice).toBe(true);
    expect(shown.rows.filter((bottom) => bottom > shown.bottom)).toEqual([]);
    expect({ scrolls: shown.scrolls, scrolled: shown.scrolled }).toEqual({ scrolls: false, scrolled: 0 });
    browser.service.reset();
  });

  it('says the roster request fails and is retried while the service answers 503, and the usual text once it answers', async () => {
    browser.service.script({ operation: 'getLiveMatchPlayers', status: 503, body: {}, repeat: true });
    await emit('match-id-detected', { match_id: 7100000010, viewer_dota_id: VIEWER, source: 'lobby_match_id' });
    await until('the failure', 'return document.querySelector(".empty-state strong")?.textContent === "Не удалось получить игроков"');
    expect(await textOf('.empty-state span')).toBe('Сервис недоступен, запрос повторяется автоматически');
    await screenshot('roster-failing');
    expect(await overflowing('.match-table')).toEqual([]);
    browser.service.reset();
    browser.service.script({ operation: 'getLiveMatchPlayers', status: 202, body: {}, repeat: true });
    await until('the usual text', 'return document.querySelector(".empty-state strong")?.textContent === "Получаем игроков…"');
    expect(await textOf('.empty-state span')).toBe('Состав матча станет доступен автоматически');
    browser.service.reset();
  });

  it('draws the brand picture at 26 px: the icon\'s light centre inside its red ring', async () => {
    // The canvas stays transparent until the icon is decoded; its centre is the icon's light dot.
    const pixels = `(() => {
       const canvas = document.querySelector('.brand .brand-image');
       const at = (x, y) => Array.from(canvas.getContext('2d').getImageData(x, y, 1, 1).data);
       const side = canvas.width;
       return { shown: canvas.getBoundingClientRect().width, centre: at(side / 2, side / 2), ring: at(side / 2, side * 0.2) };
     })()`;
    await until('the brand picture drawn', `return ${pixels}.centre[3] === 255`);
    const drawn = await run<{ shown: number; centre: number[]; ring: number[] }>(`return ${pixels}`);
    expect(drawn.shown).toBe(26);
    expect(drawn.centre.slice(0, 3).every((channel) => channel > 200)).toBe(true);
    const [red, green, blue] = drawn.ring;
    expect(red).toBeGreaterThan(180);
    expect(Math.max(green!, blue!)).toBeLessThan(120);
  });

  it('goes from "match-id-detected" to ten rows with heroes, statuses, ranks and form', async () => {
    browser.service.script({ operation: 'getLiveMatchPlayers', hang: true, repeat: true });
    await emit('match-id-detected', { match_id: 7100000001, viewer_dota_id: VIEWER, source: 'lobby_match_id' });
    await until('the loading state', 'return document.querySelector(".empty-state strong")?.textContent === "Получаем игроков…"');
    await screenshot('loading');

    // Ten live rows while the insights are still on their way.
    browser.service.reset();
    browser.service.script(
      { operation: 'getLiveMatchPlayers', status: 200, body: roster(7100000005), repeat: true },
      { operation: 'getPlayerInsights', hang: true, repeat: true },
    );
    await emit('match-id-detected', { match_id: 7100000005, viewer_dota_id: VIEWER, source: 'lobby_match_id' });
    await until('ten rows', 'return document.querySelectorAll(".match-row").length === 10');
    expect(await run('return [...document.querySelectorAll(".match-row .cell-rank")].every((cell) => cell.textContent === "…")')).toBe(
      true,
    );
    await screenshot('insights-loading');

    browser.service.reset();
    browser.service.script(
      { operation: 'getLiveMatchPlayers', status: 200, body: roster(7100000002), repeat: true },
      { operation: 'getPlayerInsights', status: 200, body: insights, repeat: true },
    );
    const elapsed = await driver.executeAsyncScript<number>(
      `const done = arguments[arguments.length - 1];
       const started = performance.now();
       window.__standIn.emit('match-id-detected', { match_id: 7100000002, viewer_dota_id: ${VIEWER}, source: 'lobby_match_id' });
       const check = () => {
         if (document.querySelectorAll('.match-row .form-button').length === 10) requestAnimationFrame(() => done(performance.now() - started));
         else setTimeout(check, 5);
       };
       check();`,
    );
    figures['match update: event to ten rows with form'] = elapsed;
    expect(await count('.match-row')).toBe(10);
    const rows = await run<Array<{ hero: string; status: string; rank: string; form: string; tone: boolean }>>(
      `return [...document.querySelectorAll('.match-row')].map((row) => ({
         hero: row.querySelector('.hero-name').textContent,
         status: row.querySelector('.registry-label').textContent,
         rank: row.querySelector('.cell-rank').textContent,
         form: row.querySelector('.form-button').textContent,
         tone: row.classList.contains('tone-yellow'),
       }))`,
    );
    expect(rows.map((row) => row.hero).slice(0, 3)).toEqual(['Anti-Mage', 'Axe', 'Crystal Maiden']);
    expect(rows[0]).toMatchObject({ status: 'Без жалоб', rank: 'Рекрут 1', tone: false });
    expect(rows[1]).toMatchObject({ status: 'Токсик', tone: true });
    expect(rows[9]?.form).toMatch(/^\d+W \d+L · \d+%/);
    expect(await run('return [...document.querySelectorAll(".match-row")][0].querySelector(".cell-encounters").textContent')).toBe(
      'Это вы',
    );
    await screenshot('ten-players');
  });

  it('opens the Draft AI panel below the toolbar with both sides\' picks and the recommendations, inside the window', async () => {
    const searchBox = await rectOf('.search-box');
    await click('button[title="Draft AI"]');
    await until('the Draft AI panel', 'return document.querySelector(".draft-popover") !== null');
    expect(await rectOf('.search-box')).toEqual(searchBox);
    const picks = await run<Array<{ name: string; relation: string; portrait: boolean }>>(
      `return [...document.querySelectorAll('.draft-heroes li')].map((item) => ({
         name: item.querySelector('.draft-hero').textContent,
         relation: item.querySelector('.draft-relation').textContent,
         portrait: item.querySelector('img')?.naturalWidth > 0,
       }))`,
    );
    expect(picks.map((pick) => pick.relation)).toEqual([...Array(5).fill('союзник'), ...Array(5).fill('противник')]);
    expect(picks[0]).toEqual({ name: 'Anti-Mage', relation: 'союзник', portrait: true });
    await click('.draft-heroes li:nth-child(2) select option[value="3"]');
    await click('.draft-controls label:nth-child(2) select option[value="2"]');
    await until('the recommendations', 'return document.querySelectorAll(".draft-recommendations li").length === 10');
    expect(await textOf('.draft-recommendations li .draft-hero')).toBe('Anti-Mage');
    expect(browser.service.requestsFor('recommendDraft').map((request) => request.body)).toEqual([
      { side: 'radiant', required_position: 2, known_heroes: [{ hero_id: 2, position: 3, team: 'ally' }], top_k: 10 },
    ]);
    await screenshot('draft');
    expect(await overflowing('.draft-popover')).toEqual([]);
    // One item's score line wrapping (as in a wider font): both columns stay level, row by row.
    await run('document.querySelectorAll(".draft-recommendations li small")[1].append(" · ещё одна строка, что переносится")');
    const level = await run<{ wrapped: boolean; offsets: number[] }>(
      `const items = [...document.querySelectorAll('.draft-recommendations li')];
       const top = (element) => Math.round(element.getBoundingClientRect().top);
       const lines = (element) => new Set([...(() => { const r = document.createRange(); r.selectNodeContents(element); return r.getClientRects(); })()]
         .map((rect) => Math.round(rect.top))).size;
       return { wrapped: items.some((item) => lines(item.querySelector('small')) > 1),
                offsets: items.slice(0, 5).flatMap((item, row) => {
                  const other = items[row + 5];
                  return [top(other) - top(item), top(other.querySelector('.draft-hero')) - top(item.querySelector('.draft-hero'))];
                }) };`,
    );
    expect(level.wrapped).toBe(true);
    expect(level.offsets).toEqual(Array(10).fill(0));
    const panel = await rectOf('.draft-popover');
    expect(panel.top).toBeGreaterThanOrEqual((await rectOf('button[title="Draft AI"]')).bottom);
    await click('.draft-popover button[aria-label="Закрыть"]');
    await until('the panel to close', 'return document.querySelector(".draft-popover") === null');
  });

  it('shows a hostile nickname as text without breaking its row', async () => {
    const row = await run<{ text: string; children: number; height: number; other: number; right: number; cell: number }>(
      `const rows = [...document.querySelectorAll('.match-row')];
       const name = rows[2].querySelector('.player-name');
       return { text: name.textContent, children: name.children.length, height: rows[2].getBoundingClientRect().height,
                other: rows[3].getBoundingClientRect().height, right: name.getBoundingClientRect().right,
                cell: rows[2].querySelector('.cell-player').getBoundingClientRect().right };`,
    );
    expect(row.text).toBe(HOSTILE);
    expect(row.children).toBe(0);
    expect(row.height).toBe(row.other);
    expect(row.right).toBeLessThanOrEqual(row.cell);
    expect(await run('return window.__owned === undefined && document.querySelector("img[src=x]") === null')).toBe(true);
  });

  it('keeps every row of the table at one height, nothing wider than its cell, and every cut text in a tooltip', async () => {
    await until('the encounter lines', 'return document.querySelectorAll(".match-row .encounter-summary").length === 9');
    // Each element with text of its own that its box or its cell does not show whole, without a
    // title (its own or an ancestor's within the row) that holds the whole text.
    const layout = await run<{ heights: number[]; whole: string[]; untitled: string[]; sideways: boolean }>(
      `const rows = [...document.querySelectorAll('.match-row')];
       const untitled = [];
       for (const row of rows) {
         for (const element of row.querySelectorAll('*')) {
           const own = [...element.childNodes].filter((node) => node.nodeType === 3).map((node) => node.textContent).join('').trim();
           if (own === '') continue;
           const box = element.getBoundingClientRect();
           const cell = element.closest('.cell').getBoundingClientRect();
           const cut = element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1 ||
             box.right > cell.right + 0.5 || box.bottom > cell.bottom + 0.5 || box.top < cell.top - 0.5;
           if (!cut) continue;
           const whole = element.textContent.trim();
           let titled = false;
           for (let up = element; up && up !== row.parentElement; up = up.parentElement) {
             if (up.title && up.title.includes(whole)) titled = true;
           }
           if (!titled) untitled.push(element.className + ': ' + whole);
         }
       }
       const content = document.querySelector('.app-content');
       // One-digit records read whole, without the tooltip.
       const shortLines = rows.slice(1, 3).flatMap((row) => [...row.querySelectorAll('.peer-line')]);
       const whole = shortLines.filter((line) => line.scrollWidth <= line.clientWidth).map((line) => line.textContent);
       return { heights: rows.map((row) => row.clientHeight), whole,
                untitled, sideways: content.scrollWidth > content.clientWidth || document.documentElement.scrollWidth > innerWidth };`,
    );
    expect(layout.whole).toEqual(Array(2).fill(['ЗА 2W 1L', 'ПРОТИВ 8W 1L']).flat());
    expect(layout.heights).toEqual(Array(10).fill(layout.heights[0]));
    expect(layout.untitled).toEqual([]);
    expect(layout.sideways).toBe(false);
    expect(await overflowing('.match-table')).toEqual([]);
    await screenshot('long-texts');
  });

  it('places the form popover inside the window: down near the top, up near the bottom', async () => {
    for (const [index, up] of [
      [0, false],
      [9, true],
    ] as const) {
      await run('document.querySelectorAll(".match-row")[arguments[0]].scrollIntoView({ block: "nearest" })', index);
      await clickFormButton(index);
      await until('a placed popover', 'return document.querySelector(".form-popover")?.dataset.placed === "true"');
      const box = await run<{ top: number; bottom: number; left: number; right: number; up: boolean; trigger: number; height: number }>(
        `const pop = document.querySelector('.form-popover').getBoundingClientRect();
         const trigger = document.querySelectorAll('.match-row .form-button')[arguments[0]].getBoundingClientRect();
         return { top: pop.top, bottom: pop.bottom, left: pop.left, right: pop.right, height: innerHeight,
                  up: document.querySelector('.form-popover').classList.contains('opens-up'), trigger: trigger.top };`,
        index,
      );
      expect(box.up).toBe(up);
      expect(box.top).toBeGreaterThanOrEqual(10);
      expect(box.bottom).toBeLessThanOrEqual(box.height - 10);
      expect(box.left).toBeGreaterThanOrEqual(10);
      if (up) expect(box.bottom).toBeLessThanOrEqual(box.trigger);
      await pressEscape();
      await until('the popover to close', 'return document.querySelector(".form-popover") === null');
    }
  });

  // A person's clicks, through the X server: the press that closes the popover is the same press
  // that starts the click on whatever it lands on.
  it.skipIf(!existsSync(XDOTOOL)).each([
    ['after a click outside it', ['.match-head', 0] as const],
    ['when the click lands on "Пожаловаться" itself', null],
  ])('opens the complaint form with one click on "Пожаловаться" %s', async (_case, outside) => {
    await pointerClick('.match-row .form-button', 4);
    await until('the popover', 'return document.querySelector(".form-popover")?.dataset.placed === "true"');
    if (outside) {
      await pointerClick(...outside);
      await until('the popover to close', 'return document.querySelector(".form-popover") === null');
    }
    await pointerClick('.match-row .report-button', 4);
    await until('the complaint form', 'return document.querySelector(".complaint-form") !== null');
    expect(await count('.form-popover')).toBe(0);
    expect(await textOf('.complaint-form .complaint-title')).toBe('player 4');
    await click('.complaint-form .modal-actions button[type="button"]');
    await until('the form to close', 'return document.querySelector(".complaint-form") === null');
  });

  it('keeps the window on Escape that closes a popover or the hotkey capture, and hides it otherwise', async () => {
    const hides = async () => (await calls('hide_window')).length;
    const before = await hides();
    await clickFormButton(4);
    await until('the popover', 'return document.querySelector(".form-popover")?.dataset.placed === "true"');
    await pressEscape();
    await until('the popover to close', 'return document.querySelector(".form-popover") === null');
    await nextTask();
    expect(await hides()).toBe(before);

    await pressEscape();
    await driver.wait(async () => (await hides()) === before + 1, WAIT_MS, 'Escape to hide the window');
    await emit('overlay-escape', null);
    await driver.wait(async () => (await hides()) === before + 2, WAIT_MS, 'overlay-escape to hide the window');

    await click('button[title="Settings / Diagnostics"]');
    await until('the open settings', 'return document.querySelector(".settings-backdrop")?.classList.contains("closed") === false');
    // The hotkey capture takes the Escape key and the back end's Escape: each ends the capture only.
    const capturing = 'return document.querySelector(".hotkey-value").textContent.startsWith("Нажмите")';
    const change = '//section[contains(@class,"hotkey-setting")]//button[text()="Изменить"]';
    await (await driver.findElement(By.xpath(change))).click();
    await until('the capture', capturing);
    await pressEscape();
    await until('the capture to end', `return !(() => { ${capturing} })()`);
    await (await driver.findElement(By.xpath(change))).click();
    await until('the capture', capturing);
    await emit('overlay-escape', null);
    await until('the capture to end', `return !(() => { ${capturing} })()`);
    await nextTask();
    expect(await hides()).toBe(before + 2);
  });

  it('fits the settings panel in the window and shows the end of the console-log path', async () => {
    await click('.console-path summary');
    await until('the path field', 'return document.querySelector(".console-path input")?.getBoundingClientRect().width > 0');
    const field = await run<{ value: string; width: number; panel: number; end: boolean; start: boolean }>(
      `const input = document.querySelector('.console-path input');
       return { value: input.value, width: input.getBoundingClientRect().width,
                panel: document.querySelector('.settings-panel').getBoundingClientRect().width,
                end: input.scrollLeft + input.clientWidth >= input.scrollWidth - 1, start: input.scrollLeft === 0 };`,
    );
    expect(field.value.endsWith('/game/dota/console.log')).toBe(true);
    expect(field.width).toBeGreaterThan(field.panel / 2);
    expect(field).toMatchObject({ end: true, start: false });
    await screenshot('settings');
    expect(await overflowing('.settings-panel')).toEqual([]);
  });

  it('copies the ID with "Скопировано" for a while, then "Copy" again', async () => {
    // A real click: the clipboard takes writes only from a user's gesture.
    await recordTexts('.copy-button');
    const started = Date.now();
    await click('.copy-button');
    await until('"Скопировано"', `${textsSeen} return seen.includes("Скопировано")`);
    await until('"Copy" again', `${textsSeen} return seen.at(-1) === "Copy" && seen.indexOf("Скопировано") < seen.length - 1`);
    expect(await run('return window.__seenTexts')).toEqual(['Copy', 'Скопировано', 'Copy']);
    const copied = Date.now() - started;
    figures['copy label shown (1500 ms timer), click to "Copy"'] = copied;
    await run('document.querySelector(".settings-backdrop").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))');
    await until('the closed settings', 'return document.querySelector(".settings-backdrop").classList.contains("closed")');
  });

  it('opens the player card, saves a note through the back end and sets a tag', async () => {
    await run('document.querySelectorAll(".match-row")[3].click()');
    await until('the card', 'return document.querySelector(".player-card") !== null');
    expect(await textOf('.player-card .card-title')).toBe('player 3');
    await screenshot('card');
    expect(await overflowing('.player-card')).toEqual([]);
    await click('.player-card button[title="Редактировать заметку"]');
    const box = await driver.findElement(By.css('.player-card textarea'));
    await box.sendKeys('тащит мид');
    await run('[...document.querySelectorAll(".player-card button")].find((b) => b.textContent === "Сохранить").click()');
    await until('the saved note', 'return document.querySelector(".card-note-text")?.textContent === "тащит мид"');
    expect(await calls('save_player_note')).toEqual([{ dotaId: 1003, text: 'тащит мид' }]);
    const select = await driver.findElement(By.css('.card-tag select'));
    await select.findElement(By.css('option[value="caution"]')).click();
    await until('the tag label', 'return document.querySelector(".card-tag-label")?.textContent === "осторожно"');
    await run('document.querySelector(".player-card").parentElement.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))');
    await until('the card to close', 'return document.querySelector(".player-card") === null');
    expect(await run('return document.querySelectorAll(".match-row")[3].querySelector(".player-note").textContent')).toBe('тащит мид');
    expect(await run('return document.querySelectorAll(".match-row")[3].querySelector(".encounter-tag").textContent')).toBe('осторожно');
  });

  it('wraps an 80-character nickname in the complaint form\'s title, its close button in sight', async () => {
    await run('document.querySelectorAll(".match-row")[8].querySelector(".report-button").click()');
    await until('the complaint form', 'return document.querySelector(".complaint-form") !== null');
    expect(await textOf('.complaint-form .complaint-title')).toBe(LONG_NICKNAME);
    await screenshot('complaint-long-nickname');
    expect(await overflowing('.complaint-form')).toEqual([]);
    const form = await rectOf('.complaint-form');
    const close = await rectOf('.complaint-form .modal-head button[title="Закрыть"]');
    expect(close.right).toBeLessThanOrEqual(form.right);
    expect(close.left).toBeGreaterThanOrEqual(form.left);
    expect((await rectOf('.complaint-form .complaint-title')).right).toBeLessThanOrEqual(close.left);
    await click('.complaint-form .modal-head button[title="Закрыть"]');
    await until('the form to close', 'return document.querySelector(".complaint-form") === null');
  });

  it('answers a too-short complaint with the page\'s own message, inside the window', async () => {
    await run('document.querySelectorAll(".match-row")[6].querySelector(".report-button").click()');
    await until('the complaint form', 'return document.querySelector(".complaint-form") !== null');
    await (await driver.findElement(By.css('.complaint-form textarea'))).sendKeys('коротко');
    await (await driver.findElement(By.css('.complaint-form input[name="evidence"]'))).sendKeys('www.site.com');
    await click('.complaint-form button[type="submit"]');
    await until('the message', 'return document.querySelector(".complaint-form .form-error") !== null');
    expect(await textOf('.complaint-form .form-error')).toBe('Описание должно содержать от 10 до 2000 символов');
    expect(await textOf('.complaint-form .counter')).toBe('7/2000');
    await screenshot('complaint-too-short');
    expect(await overflowing('.complaint-form')).toEqual([]);
    const description = await driver.findElement(By.css('.complaint-form textarea'));
    await description.sendKeys(' и грубо');
    await click('.complaint-form button[type="submit"]');
    await until('the link message', 'return document.querySelector(".complaint-form .form-error")?.textContent.startsWith("Ссылка")');
    expect(await textOf('.complaint-form .form-error')).toBe('Ссылка на медиа должна начинаться с http:// или https://');
    expect(browser.service.requestsFor('createIncident')).toEqual([]);
    await click('.complaint-form .modal-actions button[type="button"]');
    await until('the form to close', 'return document.querySelector(".complaint-form") === null');
  });

  it('sends the complaint modal as the exact request body and shows the toast until it times out', async () => {
    await run('document.querySelectorAll(".match-row")[6].querySelector(".report-button").click()');
    await until('the complaint form', 'return document.querySelector(".complaint-form") !== null');
    await (await driver.findElement(By.css('.complaint-form select option[value="toxicity"]'))).click();
    await (await driver.findElement(By.css('.complaint-form textarea'))).sendKeys('  оскорбления в чате  ');
    await (await driver.findElement(By.css('.complaint-form input[name="evidence"]'))).sendKeys(' https://clips.example/1 ');
    await recordTexts('.toast');
    const started = Date.now();
    await click('.complaint-form button[type="submit"]');
    await until('the toast', `${textsSeen} return seen.includes("Жалоба отправлена на модерацию")`);
    const sent = browser.service.requestsFor('createIncident');
    expect(sent.map((request) => request.body)).toEqual([
      {
        player_id: null,
        dota_id: 1006,
        player_name: 'player 6',
        observed_name: 'player 6',
        match_id: 7100000002,
        category: 'toxicity',
        description: '  оскорбления в чате  ',
        evidence_url: 'https://clips.example/1',
        reporter_install_id: INSTALLATION_ID,
      },
    ]);
    expect(sent[0]?.orluId).toBe(INSTALLATION_ID);
    expect(await run('return document.querySelectorAll(".match-row")[6].querySelector(".reported-mark")?.textContent')).toBe(
      'Жалоба отправлена',
    );
    await until('the toast to go', 'return document.querySelector(".toast") === null');
    expect(await run('return window.__seenTexts')).toEqual([null, 'Жалоба отправлена на модерацию', null]);
    figures['toast shown (2600 ms timer), submit to gone'] = Date.now() - started;
  });

  it('lists the sent complaint under "Мои жалобы", inside the window', async () => {
    await click('button[title="Мои жалобы"]');
    await until('the list', 'return document.querySelector(".complaint-item") !== null');
    expect(await textOf('.complaint-item strong')).toBe('player 6');
    expect(await textOf('.complaint-item .status-badge')).toBe('pending');
    expect(await textOf('.complaint-item-line')).toBe('Токсичность · MatchID 7100000002');
    await screenshot('own-complaints');
    expect(await overflowing('.own-complaints-panel')).toEqual([]);
    await click('.own-complaints-panel button[title="Закрыть"]');
    await until('the panel to close', 'return document.querySelector(".own-complaints-panel") === null');
  });

  it('wraps long names and comments of own complaints inside the panel', async () => {
    const incident = (id: number, name: string, comment: string | null) => ({
      incident_id: id,
      status: id === 1 ? 'approved' : 'rejected',
      resolved_player_id: null,
      observed_name: name,
      match_id: 7100000002,
      category: 'account_buying',
      description: 'описание',
      evidence_url: null,
      created_at: '2026-05-01T12:00:00Z',
      moderation_comment: comment,
    });
    browser.service.script({
      operation: 'getOwnIncidents',
      status: 200,
      body: [
        incident(1, LONG_NICKNAME, `Комментарий_модератора_без_пробелов_${'Ж'.repeat(120)}`),
        incident(2, 'W'.repeat(120), null),
      ],
    });
    await click('button[title="Мои жалобы"]');
    await until('the long list', 'return document.querySelectorAll(".complaint-item").length === 2');
    expect(await textOf('.complaint-item strong')).toBe(LONG_NICKNAME);
    await screenshot('own-complaints-long');
    expect(await overflowing('.own-complaints-panel')).toEqual([]);
    const badges = await run<boolean>(
      `const panel = document.querySelector('.own-complaints-panel').getBoundingClientRect();
       return [...document.querySelectorAll('.complaint-item .status-badge')].every((badge) => badge.getBoundingClientRect().right <= panel.right);`,
    );
    expect(badges).toBe(true);
    await click('.own-complaints-panel button[title="Закрыть"]');
    await until('the panel to close', 'return document.querySelector(".own-complaints-panel") === null');
  });

  it('keeps the heading and close button of "Мои жалобы" in view with its list scrolled to the end', async () => {
    browser.service.script({
      operation: 'getOwnIncidents',
      status: 200,
      body: Array.from({ length: 24 }, (_, index) => ({
        incident_id: 100 + index,
        status: 'pending',
        resolved_player_id: null,
        observed_name: `нарушитель ${index}`,
        match_id: 7100000002,
        category: 'feeding',
        description: 'описание',
        evidence_url: null,
        created_at: '2026-05-01T12:00:00Z',
        moderation_comment: index % 3 === 0 ? 'Проверено модератором' : null,
      })),
    });
    await click('button[title="Мои жалобы"]');
    await until('the long list', 'return document.querySelectorAll(".complaint-item").length === 24');
    // Every box of the panel that scrolls (the panel itself included) is scrolled to its end.
    await run(
      `const panel = document.querySelector('.own-complaints-panel');
       for (const box of [panel, ...panel.querySelectorAll('*')]) if (box.scrollHeight > box.clientHeight) box.scrollTop = box.scrollHeight;`,
    );
    await nextTask();
    const inView = await run<{ scrolled: boolean; heading: boolean; close: boolean; last: boolean }>(
      `const panel = document.querySelector('.own-complaints-panel');
       const box = panel.getBoundingClientRect();
       const within = (element) => {
         const r = element.getBoundingClientRect();
         const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 && at !== null && element.contains(at);
       };
       const items = panel.querySelectorAll('.complaint-item');
       return { scrolled: [panel, ...panel.querySelectorAll('*')].some((element) => element.scrollTop > 0),
                heading: within(panel.querySelector('.modal-head h2')),
                close: within(panel.querySelector('.modal-head button[title="Закрыть"]')),
                last: within(items[items.length - 1].querySelector('strong')) };`,
    );
    await screenshot('own-complaints-scrolled');
    expect(inView).toEqual({ scrolled: true, heading: true, close: true, last: true });
    expect(await overflowing('.own-complaints-panel')).toEqual([]);
    await click('.own-complaints-panel button[title="Закрыть"]');
    await until('the panel to close', 'return document.querySelector(".own-complaints-panel") === null');
  });

  it('searches the registry by Dota ID and by name', async () => {
    browser.service.script(
      {
        operation: 'getPlayer',
        status: 200,
        body: {
          id: '321',
          officialName: 'Official',
          professionalName: '',
          status: 'Без статуса',
          reportsThisWeek: 0,
          reports30Days: 0,
          reportsTotal: 4,
          violationBreakdown: [],
          manuallyModerated: false,
          lastConfirmedIncident: null,
          incidents: [],
        },
      },
      {
        operation: 'searchPlayerProfiles',
        status: 200,
        body: {
          query: 'ab',
          matches: [
            { player_id: 5, dota_account_id: null, current_name: 'abc', matched_name: 'abc', match_type: 'alias', confirmed_incidents: 2, status: 'Руинер' },
          ],
        },
      },
    );
    const field = await driver.findElement(By.css('.search-box input'));
    await field.sendKeys(' 321 ', Key.ENTER);
    await until('the exact card', 'return document.querySelector(".registry-card") !== null');
    expect(await textOf('.registry-card .registry-line')).toBe('Без жалоб · 4 подтверждённых жалоб');
    expect(browser.service.requestsFor('getPlayer').map((request) => request.path)).toEqual(['/api/v1/players/321']);
    await field.clear();
    await field.sendKeys('ab', Key.ENTER);
    await until('the name card', 'return document.querySelector(".registry-card .registry-name")?.textContent === "abc"');
    expect(await textOf('.registry-card .registry-id')).toBe('Dota ID не определён');
    expect(browser.service.requestsFor('searchPlayerProfiles').map((request) => request.query)).toEqual([{ name: 'ab' }]);
    await click('.search-popover button[title="Закрыть"]');
    await until('the search to close', 'return document.querySelector(".search-popover") === null');
  });

  it('keeps the search heading and its close button in view over many results', async () => {
    const matches = Array.from({ length: 12 }, (_, index) => ({
      player_id: 100 + index,
      dota_account_id: 2000 + index,
      current_name: `совпадение ${index}`,
      matched_name: `совпадение ${index}`,
      match_type: 'alias',
      confirmed_incidents: index,
      status: 'Руинер',
    }));
    browser.service.script({ operation: 'searchPlayerProfiles', status: 200, body: { query: 'со', matches } });
    const field = await driver.findElement(By.css('.search-box input'));
    await field.clear();
    await field.sendKeys('совпадение', Key.ENTER);
    await until('twelve cards', 'return document.querySelectorAll(".search-popover .registry-card").length === 12');
    await run('const pop = document.querySelector(".search-popover"); pop.scrollTop = pop.scrollHeight');
    await nextTask();
    const inView = await run<{ scrolled: boolean; head: boolean; close: boolean }>(
      `const pop = document.querySelector('.search-popover');
       const box = pop.getBoundingClientRect();
       const head = document.querySelector('.search-popover-head').getBoundingClientRect();
       const close = document.querySelector('.search-popover button[title="Закрыть"]');
       const at = close.getBoundingClientRect();
       const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
       return { scrolled: pop.scrollTop > 0, head: head.top >= box.top - 0.5 && head.bottom <= box.bottom + 0.5,
                close: hit !== null && close.contains(hit) };`,
    );
    expect(inView).toEqual({ scrolled: true, head: true, close: true });
    await screenshot('search-many');
    expect(await overflowing('.search-popover')).toEqual([]);
    await click('.search-popover button[title="Закрыть"]');
    await until('the search to close', 'return document.querySelector(".search-popover") === null');
  });

  // A match of big figures: complaint counts up to 99999 and beyond, four-digit 14-day records on both
  // sides with a full row of results, and the registry's statuses of two lines.
  const BIG_COUNTS = [0, 9, 99, 999, 1000, 9999, 10000, 99999, 100000, 123456789];
  const STATUSES = ['Получатель перелива', 'Повторный руинер', 'Злостный руинер', 'Системный руинер', 'Переливер', 'Аккбаер', 'Токсик', 'Руинер', 'Без статуса', 'Подозрительный аккаунт'];
  const RECORDS = [[9999, 9999], [1234, 8765], [8888, 1], [999, 9999], [1000, 1000], [50, 50], [7, 3], [9999, 0], [0, 9999], [4321, 1234]] as const;

  it('keeps "Пожаловаться" whole inside its cell and the window with complaint counts up to 99999 and beyond', async () => {
    browser.service.reset();
    browser.service.script(
      {
        operation: 'getLiveMatchPlayers',
        status: 200,
        body: liveRoster(7100000003, {
          players: Array.from({ length: 10 }, (_, slot) =>
            rosterPlayer(slot, { confirmed_incidents: BIG_COUNTS[slot], status: STATUSES[slot], hero_id: slot + 1 }),
          ),
        }),
        repeat: true,
      },
      {
        operation: 'getPlayerInsights',
        status: 200,
        body: {
          players: RECORDS.map(([wins, losses], slot) =>
            insight(1000 + slot, {
              form: formWindow({
                games: wins + losses,
                wins,
                losses,
                winrate: (wins / (wins + losses)) * 100,
                recent_results: ['W', 'L', 'W', 'W', 'L'],
              }),
            }),
          ),
        },
        repeat: true,
      },
    );
    await emit('match-id-detected', { match_id: 7100000003, viewer_dota_id: VIEWER, source: 'lobby_match_id' });
    await until('ten rows with form', 'return document.querySelectorAll(".match-row .form-button").length === 10');
    const cells = await run<Array<{ count: string; title: string; whole: boolean; button: boolean }>>(
      `return [...document.querySelectorAll('.match-row')].map((row) => {
         const cell = row.querySelector('.cell-complaints');
         const inner = cell.getBoundingClientRect();
         const right = inner.right - parseFloat(getComputedStyle(cell).paddingRight);
         const count = row.querySelector('.complaint-count strong');
         const number = count.getBoundingClientRect();
         const button = row.querySelector('.report-button');
         const box = button.getBoundingClientRect();
         return {
           count: count.textContent,
           title: row.querySelector('.complaint-count').title,
           // The count: inside its cell, clear of the button, not cut.
           whole: number.left >= inner.left - 0.5 && number.right <= box.left && count.scrollWidth <= count.clientWidth,
           button: box.left >= inner.left && box.right <= right + 0.5 && box.right <= innerWidth &&
             button.scrollWidth <= button.clientWidth && button.textContent === 'Пожаловаться',
         };
       })`,
    );
    await screenshot('big-counts');
    expect(cells.filter((cell) => !cell.whole || !cell.button).map((cell) => cell.count)).toEqual([]);
    expect(cells.map((cell) => cell.count)).toEqual(['0', '9', '99', '999', '1000', '9999', '10000', '99999', '100к', '123М']);
    expect(cells.map((cell) => cell.title)).toEqual(BIG_COUNTS.map((value) => `${value} жалоб`));
    expect(await overflowing('.match-table')).toEqual([]);
  });

  it('shows four-digit 14-day records with their result marks and two-line statuses whole-word in the 48 px rows', async () => {
    const layout = await run<{ records: string[]; cut: string[]; broken: string[]; heights: number[] }>(
      `const rows = [...document.querySelectorAll('.match-row')];
       const inside = (element, box) => {
         const r = element.getBoundingClientRect();
         return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 && r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
       };
       const cut = [];
       const broken = [];
       for (const [index, row] of rows.entries()) {
         const cell = row.querySelector('.cell-form');
         const box = cell.getBoundingClientRect();
         const record = row.querySelector('.form-record');
         if (!inside(record, box) || record.scrollWidth > record.clientWidth || record.getClientRects().length !== 1) cut.push(index + ': ' + record.textContent);
         for (const mark of row.querySelectorAll('.form-results > span')) if (!inside(mark, box)) cut.push(index + ': mark');
         // A status breaks between its words or at a soft hyphen (drawn as a hyphen), never between
         // two letters that have neither between them.
         const label = row.querySelector('.registry-label');
         const text = label.firstChild;
         const lineOf = (at) => {
           const range = document.createRange();
           range.setStart(text, at);
           range.setEnd(text, at + 1);
           // A letter just after a hyphenated break may also report the hyphen drawn before it.
           return Math.max(...[...range.getClientRects()].map((rect) => Math.round(rect.top)));
         };
         const content = text.textContent;
         for (let at = 1; at < content.length; at += 1) {
           const pair = content[at - 1] + content[at];
           if (!pair.includes(' ') && !pair.includes('\u00ad') && lineOf(at - 1) !== lineOf(at)) {
             broken.push(content.replaceAll('\u00ad', '') + ' at ' + at);
           }
         }
         if (!inside(label, row.querySelector('.cell-registry').getBoundingClientRect())) broken.push(index + ': label cut');
       }
       return { records: rows.map((row) => row.querySelector('.form-record').textContent), cut, broken,
                heights: rows.map((row) => row.getBoundingClientRect().height) };`,
    );
    await screenshot('big-records');
    expect(layout.records.slice(0, 2)).toEqual(['9999W 9999L · 50%', '1234W 8765L · 12%']);
    expect(layout.cut).toEqual([]);
    expect(layout.broken).toEqual([]);
    expect(new Set(layout.heights.map((height, index) => (index === 5 ? height - 1 : height)))).toEqual(new Set([48]));
  });

  it('shows the release notes line by line and the update error as an error', async () => {
    const notes = 'Новый профиль игрока\nИсправлен поиск\nУлучшена стабильность матчей';
    await run(
      'window.__standIn.offerUpdate(arguments[0])',
      { rid: 7, currentVersion: '1.0.6', version: '1.0.7', date: null, body: notes, rawJson: {} },
    );
    await click('button[title="Settings / Diagnostics"]');
    await until('the open settings', 'return document.querySelector(".settings-backdrop")?.classList.contains("closed") === false');
    await run('[...document.querySelectorAll(".settings-panel button")].find((b) => b.textContent.includes("Проверить обновления")).click()');
    await until('the update dialog', 'return document.querySelector(".update-dialog .update-notes") !== null');
    const lines = await run<number>(
      `const range = document.createRange();
       range.selectNodeContents(document.querySelector('.update-dialog .update-notes'));
       return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;`,
    );
    expect(lines).toBe(3);
    await run('[...document.querySelectorAll(".update-dialog button")].find((b) => b.textContent.includes("Обновить")).click()');
    await until('the update error', 'return document.querySelector(".update-dialog .update-error") !== null');
    const colours = await run<{ error: string; notes: string; formError: string }>(
      `const colour = (selector) => getComputedStyle(document.querySelector(selector)).color;
       const probe = document.createElement('p');
       probe.className = 'form-error';
       document.body.appendChild(probe);
       const formError = getComputedStyle(probe).color;
       probe.remove();
       return { error: colour('.update-dialog .update-error'), notes: colour('.update-dialog .update-notes'), formError };`,
    );
    expect(colours.error).not.toBe(colours.notes);
    expect(colours.error).toBe(colours.formError);
    await screenshot('update-error');
    expect(await overflowing('.update-dialog')).toEqual([]);
    await run('window.__standIn.offerUpdate(null)');
    await run('[...document.querySelectorAll(".update-dialog button")].find((b) => b.textContent === "Позже").click()');
    await until('the dialog to close', 'return document.querySelector(".update-dialog") === null');
  });

  // Last: it loads the page anew.
  it('claims nothing about console.log while the console status cannot be read', async () => {
    await driver.get(`${browser.pageUrl}?console-status=unreadable`);
    await until('the empty table', 'return document.querySelector(".empty-state") !== null');
    await until('the console state', 'return window.__standIn.listening("console-status") > 0');
    await nextTask();
    expect([await textOf('.empty-state strong'), await textOf('.empty-state span')]).toEqual(['Ожидание матча', 'MatchID появится автоматически']);
    await screenshot('console-unreadable');
  });
});
