import { fireEvent } from '@testing-library/preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { MATCH, matchDetected, OTHER_MATCH, readyService, type ServiceRoute } from '../match/testing/screen-harness';
import { NOT_RUNNING_STATUS } from './testing/console-fixture';
import { deferred } from '../service/testing/deferred';
import type { FakeAnswer } from '../service/testing/fake-http';
import { liveRoster, ownIncident, rosterPlayer } from '../service/testing/fixtures';
import { button, renderApp, text, INSTALLATION_ID, type ViewHarness } from './testing/view-harness';
import type { OverlayActionName } from '../shell/backend-records';

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.services.screen.dispose();
  harness?.unmount();
  harness = null;
});

const HOSTILE = `<img src=x onerror="window.__owned=1">\u202E${'Ж'.repeat(180)}\u202C<b>bold</b>`;

// Pudge from the catalogue and a hero the catalogue lacks, for the position asked.
const draftAnswer = (asked: { required_position: number }) => ({
  model_version: 'm',
  mode: 'draft',
  stage: 0,
  required_position: asked.required_position,
  latency_ms: 1,
  recommendations: [
    { rank: 1, hero_id: 14, hero_name: null, score: 0.5 },
    { rank: 2, hero_id: 999, hero_name: null, score: 0.25 },
  ],
});

/** Ten players; the second has one confirmed complaint, the third the hostile nickname. */
const route: ServiceRoute = (request, url) => {
  const live = /^\/api\/v1\/matches\/(\d+)\/live-players$/.exec(url.pathname);
  if (live) {
    const players = Array.from({ length: 10 }, (_, slot) =>
      rosterPlayer(slot, slot === 1 ? { confirmed_incidents: 1, status: 'Токсик' } : slot === 2 ? { player_name: HOSTILE } : {}),
    );
    return { status: 200, body: liveRoster(Number(live[1]), { players }) };
  }
  if (url.pathname === '/incidents' && request.method === 'POST') {
    return { status: 200, body: { incident_id: 9, status: 'pending', resolved_player_id: null } };
  }
  if (url.pathname === '/api/v1/draft/recommend') return { status: 200, body: draftAnswer(JSON.parse(request.body ?? '{}')) };
  if (url.pathname === '/incidents/mine') return { status: 200, body: [ownIncident({ status: 'approved', moderation_comment: 'ok' })] };
  return readyService(request, url);
};

async function tenRows(serviceRoute: ServiceRoute = route): Promise<ViewHarness> {
  const view = renderApp(serviceRoute);
  harness = view;
  await view.settle();
  view.contextAnswer(null);
  await act(() => matchDetected(view, MATCH));
  await view.settle();
  return view;
}

const rows = (view: ViewHarness) => [...view.root.querySelectorAll('.match-row')];
const escape = async (view: ViewHarness) => {
  await act(() => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return view.shell.commandsCalled('hide_window').length;
};

describe('main window views', () => {
  it('shows the waiting state before a match and ten rows with heroes, statuses, ranks and form after one', async () => {
    const view = renderApp(route);
    harness = view;
    await view.settle();
    expect(text(view.root.querySelector('.empty-state'))).toBe('Ожидание Dota 2Игра не запущена');
    view.contextAnswer(null);
    await act(() => matchDetected(view, MATCH));
    await view.settle();
    const shown = rows(view);
    expect(shown).toHaveLength(10);
    expect(text(shown[0]?.querySelector('.hero-name'))).toBe('Anti-Mage');
    expect(text(shown[0]?.querySelector('.registry-label'))).toBe('Без жалоб');
    expect(shown[1]?.classList.contains('tone-yellow')).toBe(true);
    expect(text(shown[1]?.querySelector('.complaint-count strong'))).toBe('1');
    expect(text(shown[3]?.querySelector('.cell-rank'))).toBe('Легенда 4');
    expect(text(shown[0]?.querySelector('.cell-encounters'))).toBe('Это вы');
    expect(text(shown[0]?.querySelector('.viewer-badge'))).toBe('Вы');
    expect(text(shown[4]?.querySelector('.form-button'))).toMatch(/^\d+W \d+L · \d+%/);
  });

  it('renders a hostile nickname as text in one row', async () => {
    const view = await tenRows();
    const name = rows(view)[2]?.querySelector('.player-name');
    expect(name?.textContent).toBe(HOSTILE);
    expect(name?.children).toHaveLength(0);
    expect(view.root.querySelector('img[src="x"]')).toBeNull();
    expect((window as { __owned?: number }).__owned).toBeUndefined();
  });

  it.each<[string, () => FakeAnswer | Promise<FakeAnswer>, number]>([
    ['answers 503', () => ({ status: 503, body: {} }), 2_200],
    ['cannot be reached', () => Promise.reject(new Error('unreachable')), 15_000],
  ])('says the roster request fails and is retried while the service %s, and the usual text once it answers', async (_case, down, retry) => {
    let serviceDown = true;
    const view = renderApp((request, url) =>
      url.pathname.endsWith('/live-players') ? (serviceDown ? down() : { status: 202, body: {} }) : readyService(request, url),
    );
    harness = view;
    await view.settle();
    view.contextAnswer(null);
    await act(() => matchDetected(view, MATCH));
    await view.settle();
    expect(text(view.root.querySelector('.empty-state'))).toBe('Не удалось получить игроковСервис недоступен, запрос повторяется автоматически');
    await view.advance(retry);
    expect(text(view.root.querySelector('.empty-state'))).toBe('Не удалось получить игроковСервис недоступен, запрос повторяется автоматически');
    serviceDown = false;
    await view.advance(retry);
    expect(text(view.root.querySelector('.empty-state'))).toBe('Получаем игроков…Состав матча станет доступен автоматически');
  });

  it.each<[string, (view: ViewHarness) => void, string]>([
    ['while the console status cannot be read', () => undefined, 'Ожидание матчаMatchID появится автоматически'],
    [
      'once the back end tells its "waiting"',
      (view) => view.shell.emit('console-status', { ...NOT_RUNNING_STATUS, state: 'waiting', message: 'Ожидание команды status' }),
      'Ожидание матчаconsole.log найден, MatchID появится автоматически',
    ],
  ])('claims console.log only once a status is known: %s', async (_case, tell, shown) => {
    const view = renderApp(readyService, {}, {
      consoleStatus: () => {
        throw 'console watcher unavailable';
      },
    });
    harness = view;
    await view.settle();
    await act(() => tell(view));
    await view.settle();
    expect(text(view.root.querySelector('.empty-state'))).toBe(shown);
  });

  it('shows the identity notice for ten status rows, not for nine', async () => {
    const view = renderApp(() => ({ status: 202, body: {} }));
    harness = view;
    await view.settle();
    const status = (count: number) => ({
      state: 'found' as const,
      players: Array.from({ length: count }, (_, index) => `name ${index}`),
      status_players: [],
      match_id: MATCH,
      game_mode: null,
      game_state: null,
      message: '',
    });
    await act(() => view.shell.emit('console-status', status(9)));
    await view.settle();
    expect(view.root.querySelector('.identity-notice')).toBeNull();
    await act(() => view.shell.emit('console-status', status(10)));
    await view.settle();
    expect(text(view.root.querySelector('.identity-notice'))).toBe(
      'Идентификация игроков станет доступна, как только матч появится в GC.',
    );
    expect(text(rows(view)[0]?.querySelector('.registry-label'))).toBe('Ожидание ID');
  });

  it('Escape hides the window, but with a form popover open it only closes the popover', async () => {
    const view = await tenRows();
    fireEvent.click(rows(view)[4]?.querySelector('.form-button') as Element);
    await view.settle();
    expect(view.root.querySelector('.form-popover')).not.toBeNull();
    expect(await escape(view)).toBe(0);
    expect(view.root.querySelector('.form-popover')).toBeNull();
    expect(await escape(view)).toBe(1);
    await act(() => view.shell.emit('overlay-escape', null));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(view.shell.commandsCalled('hide_window')).toHaveLength(2);
  });

  it('sends the complaint form as the exact request body, then marks the row and shows the toast for 2600 ms', async () => {
    const view = await tenRows();
    fireEvent.click(button(rows(view)[5] as Element, 'Пожаловаться'));
    const form = (await view.opened('.complaint-form')) as HTMLFormElement;
    fireEvent.input(form.querySelector('textarea') as Element, { target: { value: '  fed on purpose  ' } });
    fireEvent.change(form.querySelector('select') as Element, { target: { value: 'feeding' } });
    fireEvent.input(form.querySelector('input[name="evidence"]') as Element, { target: { value: ' https://clip.test/1 ' } });
    fireEvent.submit(form);
    await view.settle();
    const sent = view.viewRequests.find((request) => request.url.endsWith('/incidents'));
    expect(JSON.parse(sent?.body ?? '')).toEqual({
      player_id: null,
      dota_id: 1005,
      player_name: 'player 5',
      observed_name: 'player 5',
      match_id: MATCH,
      category: 'feeding',
      description: '  fed on purpose  ',
      evidence_url: 'https://clip.test/1',
      reporter_install_id: INSTALLATION_ID,
    });
    expect(view.root.querySelector('.complaint-form')).toBeNull();
    expect(text(rows(view)[5]?.querySelector('.reported-mark'))).toBe('Жалоба отправлена');
    expect(text(view.root.querySelector('.toast'))).toBe('Жалоба отправлена на модерацию');
    await view.advance(2599);
    expect(view.root.querySelector('.toast')).not.toBeNull();
    await view.advance(1);
    expect(view.root.querySelector('.toast')).toBeNull();
  });

  // The user sends a complaint, then the form goes before the answer comes: the form open by then
  // is left alone, and the accepted complaint still counts (marked only in its own match).
  it.each<[string, (view: ViewHarness) => Promise<void>, number[]]>([
    [
      'closed, another row\'s form open with a draft',
      async (view) => {
        fireEvent.click(button(view.root, 'Отмена'));
        await view.settle();
        fireEvent.click(button(rows(view)[6] as Element, 'Пожаловаться'));
        await view.opened('.complaint-form');
        fireEvent.input(view.root.querySelector('.complaint-form textarea') as Element, { target: { value: 'черновик' } });
      },
      [5],
    ],
    [
      'closed by a new match',
      async (view) => {
        await act(() => matchDetected(view, OTHER_MATCH));
        await view.settle();
      },
      [],
    ],
  ])('reflects a complaint accepted after its form was %s', async (_case, leave, markedRows) => {
    const answer = deferred<FakeAnswer>();
    const view = await tenRows((request, url) =>
      url.pathname === '/incidents' && request.method === 'POST' ? answer.promise : route(request, url),
    );
    fireEvent.click(button(rows(view)[5] as Element, 'Пожаловаться'));
    const form = (await view.opened('.complaint-form')) as HTMLFormElement;
    fireEvent.input(form.querySelector('textarea') as Element, { target: { value: 'fed on purpose' } });
    fireEvent.submit(form);
    await view.settle();
    await leave(view);
    const openForm = () => {
      const shown = view.root.querySelector('.complaint-form');
      return shown && { title: text(shown.querySelector('.complaint-title')), draft: (shown.querySelector('textarea') as HTMLTextAreaElement).value };
    };
    const before = { form: openForm(), finishes: view.shell.commandsCalled('finish_search_input').length };
    const refreshes = view.services.screen.getSnapshot().ownComplaintsRefresh;
    answer.resolve({ status: 200, body: { incident_id: 9, status: 'pending', resolved_player_id: null } });
    await view.settle();
    expect({ form: openForm(), finishes: view.shell.commandsCalled('finish_search_input').length }).toEqual(before);
    // Named, so that it cannot read as the complaint of the form open now.
    expect(text(view.root.querySelector('.toast'))).toBe('Жалоба на «player 5» отправлена на модерацию');
    expect(rows(view).flatMap((row, index) => (row.querySelector('.reported-mark') ? [index] : []))).toEqual(markedRows);
    expect(view.services.screen.getSnapshot().ownComplaintsRefresh).toBe(refreshes + 1);
  });

  it('reloads an open "Мои жалобы" list after a complaint sent from the overlay', async () => {
    const view = await tenRows();
    fireEvent.click(button(view.root, 'Мои жалобы'));
    await view.opened('.own-complaints-panel .complaint-item');
    const asked = () => view.viewRequests.filter((request) => request.url.includes('/incidents/mine')).length;
    expect(asked()).toBe(1);
    const overlay = (action: OverlayActionName, field: string | null = null, value: string | null = null) =>
      act(() => view.shell.emit('native-overlay-action', { action, row_key: view.screen.view.rows[5]?.row_key ?? null, field, value }));
    await overlay('open');
    await overlay('append', 'description', 'fed on purpose');
    await overlay('submit');
    await view.settle();
    expect(view.requestsTo('/incidents')).toHaveLength(1);
    expect(asked()).toBe(2);
  });

  it('keeps "Скопировано" for 1500 ms after the last copy and resets the label when the write fails', async () => {
    const view = await tenRows();
    fireEvent.click(button(view.root, 'Settings / Diagnostics'));
    await view.opened('.copy-button');
    const copy = () => fireEvent.click(view.root.querySelector('.copy-button') as Element);
    copy();
    await view.settle();
    expect(view.clipboard).toEqual([INSTALLATION_ID]);
    expect(text(view.root.querySelector('.copy-button'))).toBe('Скопировано');
    await view.advance(1000);
    copy();
    await view.settle();
    await view.advance(1499);
    expect(text(view.root.querySelector('.copy-button'))).toBe('Скопировано');
    await view.advance(1);
    expect(text(view.root.querySelector('.copy-button'))).toBe('Copy');
    copy();
    await view.settle();
    view.clipboardFails.value = true;
    copy();
    await view.settle();
    expect(text(view.root.querySelector('.copy-button'))).toBe('Copy');
  });

  // Rows and strips draw the half-size copy (58 x 33 at most); only the card draws the portrait large.
  it('shows the small copy of a hero picture in the rows and the full portrait in the card', async () => {
    const view = await tenRows();
    const pictures = rows(view).map((row) => row.querySelector('.hero-picture')?.getAttribute('src'));
    expect(pictures).toHaveLength(10);
    for (const src of pictures) expect(src).toMatch(/^\/hero-thumbnails\/[a-z_]+\.png$/);
    fireEvent.click(rows(view)[3] as Element);
    const card = await view.opened('.player-card');
    const large = card.querySelector('.hero-picture.large')?.getAttribute('src');
    expect(large).toBe(pictures[3]?.replace('/hero-thumbnails/', '/heroes/'));
    const small = card.querySelectorAll('.insight-hero img, .form-breakdown-hero img');
    expect(small.length).toBeGreaterThan(0);
    for (const img of small) {
      expect(img.getAttribute('src')).toMatch(/^\/hero-thumbnails\//);
    }
  });

  it('opens the card of a verified row, saves a note through the back end and lists own complaints', async () => {
    const view = await tenRows();
    fireEvent.click(rows(view)[3] as Element);
    const card = await view.opened('.player-card');
    expect(text(card.querySelector('.card-title'))).toBe('player 3');
    fireEvent.click(button(card, 'Редактировать заметку'));
    await view.settle();
    fireEvent.input(card.querySelector('textarea') as Element, { target: { value: 'calls missing' } });
    fireEvent.click(button(card, 'Сохранить'));
    await view.settle();
    expect(view.shell.calls.filter((call) => call.command === 'save_player_note').map((call) => call.args)).toEqual([
      { dotaId: 1003, text: 'calls missing' },
    ]);
    expect(text(card.querySelector('.card-note-text'))).toBe('calls missing');
    fireEvent.mouseDown(view.root.querySelector('.player-card')?.parentElement as Element);
    await view.settle();
    expect(view.root.querySelector('.player-card')).toBeNull();
    expect(text(rows(view)[3]?.querySelector('.player-note'))).toBe('calls missing');
    fireEvent.click(button(view.root, 'Мои жалобы'));
    const item = await view.opened('.complaint-item');
    expect(text(item?.querySelector('.status-badge'))).toBe('approved');
    expect(item?.querySelector('.status-badge')?.className).toBe('status-badge status-approved');
    expect(text(item?.querySelector('.moderation-comment'))).toBe('ok');
  });

  it('shows the Draft AI panel with the catalogue\'s heroes and asks the service for the chosen position', async () => {
    const view = await tenRows();
    fireEvent.click(button(view.root, 'Draft AI'));
    const panel = view.root.querySelector('.draft-popover') as HTMLElement;
    const picks = [...panel.querySelectorAll('.draft-heroes li')].map((item) => ({
      name: text(item.querySelector('.draft-hero')),
      relation: text(item.querySelector('.draft-relation')),
      portrait: item.querySelector('img')?.getAttribute('src'),
      label: item.querySelector('select')?.getAttribute('aria-label'),
    }));
    expect(picks.slice(0, 2)).toEqual([
      { name: 'Anti-Mage', relation: 'союзник', portrait: '/hero-thumbnails/antimage.png', label: 'Позиция Anti-Mage' },
      { name: 'Axe', relation: 'союзник', portrait: '/hero-thumbnails/axe.png', label: 'Позиция Axe' },
    ]);
    expect(picks.map((pick) => pick.relation)).toEqual([...Array(5).fill('союзник'), ...Array(5).fill('противник')]);
    fireEvent.change(panel.querySelector('select[aria-label="Позиция Anti-Mage"]') as Element, { target: { value: '1' } });
    fireEvent.change(panel.querySelector('.draft-controls label:nth-child(2) select') as Element, { target: { value: '2' } });
    await view.advance(250);
    const sent = view.viewRequests.filter((request) => request.url.endsWith('/api/v1/draft/recommend'));
    expect(sent.map((request) => JSON.parse(request.body ?? ''))).toEqual([
      { side: 'radiant', required_position: 2, known_heroes: [{ hero_id: 1, position: 1, team: 'ally' }], top_k: 10 },
    ]);
    const items = [...panel.querySelectorAll('.draft-recommendations li')];
    expect(items.map((item) => text(item.querySelector('.draft-hero')))).toEqual(['Pudge', 'Hero #999']);
    expect(items.map((item) => item.querySelector('img')?.getAttribute('src') ?? null)).toEqual(['/hero-thumbnails/pudge.png', null]);
  });

  it('marks only the reported row and keeps the other rows in place', async () => {
    const view = await tenRows();
    const before = rows(view).map((row) => row.querySelector('.player-name')?.firstChild);
    await act(() => view.screen.addReportedName('player 7'));
    const after = rows(view).map((row) => row.querySelector('.player-name')?.firstChild);
    expect(after).toEqual(before);
    expect(rows(view).filter((row) => row.querySelector('.reported-mark'))).toHaveLength(1);
  });
});
